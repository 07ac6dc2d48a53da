// Drawing from application memory: flexible vertex formats decoded for the rasteriser. Only
// pre-transformed vertices (D3DFVF_XYZRHW) and triangle primitives are drawn; anything else is
// D3DERR_INVALIDCALL, since the device has no transformation pipeline and no line rasteriser.
#include "device.h"
#include "texture.h"
#include "raster_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qvwin::d3d9 {

namespace {

struct Layout {
  UINT size = 0;
  int diffuse = -1;  // byte offsets, or -1 when absent
  int texcoord = -1;
  UINT texcoordFloats = 0;
};

// False for formats that are not pre-transformed.
bool layoutOf(DWORD fvf, DWORD texcoordIndex, Layout& out) {
  if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW) return false;
  UINT offset = 16;
  if (fvf & D3DFVF_NORMAL) offset += 12;
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    out.diffuse = int(offset);
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) offset += 4;
  const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (sets > 8) return false;
  for (UINT i = 0; i < sets; ++i) {
    static const UINT kFloats[4] = {2, 3, 4, 1};  // D3DFVF_TEXTUREFORMAT2, 3, 4, 1
    UINT floats = kFloats[(fvf >> (16 + 2 * i)) & 3];
    if (i == (texcoordIndex & 0xFFFF)) {
      out.texcoord = int(offset);
      out.texcoordFloats = floats;
    }
    offset += floats * 4;
  }
  out.size = offset;
  return true;
}

UINT vertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
  return type == D3DPT_TRIANGLELIST ? primitives * 3 : primitives + 2;
}

bool isTriangles(D3DPRIMITIVETYPE type) {
  return type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN;
}

float floatAt(const BYTE* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

void decodeVertex(const BYTE* p, const Layout& layout, Vertex& v) {
  v.x = floatAt(p);
  v.y = floatAt(p + 4);
  v.rhw = floatAt(p + 12);
  if (layout.diffuse >= 0) {
    DWORD c;
    std::memcpy(&c, p + layout.diffuse, 4);
    v.color[0] = double(c & 0xFF);
    v.color[1] = double((c >> 8) & 0xFF);
    v.color[2] = double((c >> 16) & 0xFF);
    v.color[3] = double(c >> 24);
  }
  if (layout.texcoord >= 0) {
    v.u = floatAt(p + layout.texcoord);
    v.v = layout.texcoordFloats >= 2 ? floatAt(p + layout.texcoord + 4) : 0.0;
  }
}

// The checks that both user-pointer draws make before reading a vertex: a triangle type and a
// vertex format we decode, with strides that hold a whole vertex.
bool userVerticesReadable(D3DPRIMITIVETYPE type, DWORD fvf, DWORD texcoordIndex, UINT stride,
                          Layout& layout) {
  return isTriangles(type) && layoutOf(fvf, texcoordIndex, layout) && stride >= layout.size;
}

std::vector<Vertex>& scratchVertices() {
  static thread_local std::vector<Vertex> v;
  return v;
}

}  // namespace

// Every path of the rasteriser draws inside the clip and only triangles whose corners snap
// within kMaxCoordinate, so the box of those corners, widened by a pixel for the pixel centres
// and the snapping, bounds what it writes.
void Device::drewVertices(const RECT& clip, const std::vector<Vertex>& vertices) {
  double left = kMaxCoordinate, top = kMaxCoordinate, right = -kMaxCoordinate, bottom = -kMaxCoordinate;
  for (const Vertex& v : vertices) {
    if (!(std::fabs(v.x) < kMaxCoordinate) || !(std::fabs(v.y) < kMaxCoordinate)) continue;
    left = std::min(left, v.x);
    top = std::min(top, v.y);
    right = std::max(right, v.x);
    bottom = std::max(bottom, v.y);
  }
  if (left > right) return;  // no triangle is drawn
  RECT box{LONG(std::floor(left)) - 1, LONG(std::floor(top)) - 1, LONG(std::ceil(right)) + 1,
           LONG(std::ceil(bottom)) + 1};
  if (IntersectRect(&box, &box, &clip)) damage_->drew(box);
}

HRESULT Device::draw(D3DPRIMITIVETYPE type, UINT count, const std::vector<Vertex>& vertices) {
  RasterState state = rasterState();
  if (damage_ && damage_->known()) drewVertices(state.clip, vertices);
  TextureView view;
  if (textures_[0]) {
    view = textures_[0]->view();
    state.texture = &view;
  }
  drawTriangles(target_, state, type, vertices.data(), count);
  return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data,
                                UINT stride) {
  if (!data || !inScene_) return D3DERR_INVALIDCALL;
  Layout layout;
  if (!userVerticesReadable(type, fvf_, stageStates_[0][D3DTSS_TEXCOORDINDEX], stride, layout))
    return D3DERR_INVALIDCALL;
  if (count == 0 || status() != D3D_OK) return D3D_OK;
  const UINT n = vertexCount(type, count);
  std::vector<Vertex>& vertices = scratchVertices();
  vertices.assign(n, Vertex{});
  const BYTE* bytes = static_cast<const BYTE*>(data);
  for (UINT i = 0; i < n; ++i) decodeVertex(bytes + std::size_t(i) * stride, layout, vertices[i]);
  return draw(type, count, vertices);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                       UINT count, const void* indices, D3DFORMAT indexFormat,
                                       const void* data, UINT stride) {
  if (!data || !indices || !inScene_) return D3DERR_INVALIDCALL;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  Layout layout;
  if (!userVerticesReadable(type, fvf_, stageStates_[0][D3DTSS_TEXCOORDINDEX], stride, layout))
    return D3DERR_INVALIDCALL;
  if (count == 0 || status() != D3D_OK) return D3D_OK;
  const UINT n = vertexCount(type, count);
  std::vector<Vertex>& vertices = scratchVertices();
  vertices.assign(n, Vertex{});
  const BYTE* bytes = static_cast<const BYTE*>(data);
  for (UINT i = 0; i < n; ++i) {
    std::uint32_t index;
    if (indexFormat == D3DFMT_INDEX16) {
      std::uint16_t small;
      std::memcpy(&small, static_cast<const BYTE*>(indices) + 2 * std::size_t(i), 2);
      index = small;
    } else {
      std::memcpy(&index, static_cast<const BYTE*>(indices) + 4 * std::size_t(i), 4);
    }
    // The caller promises the range; an index outside it would read memory it did not give.
    if (index < minIndex || index - minIndex >= numVertices) return D3DERR_INVALIDCALL;
    decodeVertex(bytes + std::size_t(index) * stride, layout, vertices[i]);
  }
  return draw(type, count, vertices);
}

}  // namespace qvwin::d3d9

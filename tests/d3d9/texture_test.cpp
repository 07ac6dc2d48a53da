// Textures: creation and its checks, level descriptions, locking, and D3DXCreateTexture fitting
// a request to what the device takes.
#include "d3d9_support.h"

#ifndef _WIN32
#include "posix/testing.h"
#endif

namespace {

using CreateTextureFn = HRESULT(WINAPI*)(IDirect3DDevice9*, UINT, UINT, UINT, DWORD, D3DFORMAT,
                                         D3DPOOL, IDirect3DTexture9**);

// As the saver binds it: from the D3DX runtime on Windows, our layer's function elsewhere.
CreateTextureFn d3dxCreateTexture() {
#ifdef _WIN32
  // The module is not unloaded here, so the returned pointer stays valid for the rest of the
  // process.
  HMODULE d3dx = LoadLibraryW(TEXT("d3dx9_43.dll"));
  // Null stands for a missing runtime, and the caller turns it into a skipped test instead of a
  // failure.
  if (!d3dx) return nullptr;
  // The step through void (*)() keeps GCC from warning about a cast between unrelated function
  // types. A DLL without the export also gives null.
  return reinterpret_cast<CreateTextureFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(d3dx, "D3DXCreateTexture")));
#else
  return &D3DXCreateTexture;
#endif
}

// Each test gets its own 32 x 32 windowed device, and TearDown demands that its last reference
// goes there. Since a texture holds its device, a test that forgets to release one fails in
// TearDown even if its own checks pass.
class TextureTest : public D3D9Test {
 protected:
  void SetUp() override {
    D3D9Test::SetUp();
    device = createWindowedDevice(32, 32);
    // A skip in SetUp leaves out the test body but not TearDown, so TearDown has to cope with a
    // null device.
    if (!device) GTEST_SKIP() << deviceUnavailable;
  }
  void TearDown() override {
#ifndef _WIN32
    // These settings are made through free functions and outlive the fixture object, so they are
    // put back even for tests that did not touch them.
    qvtest::setD3DTexturesPowerOfTwo(false);
    qvtest::setD3DFailures({});
#endif
    if (device) {
      // Release returns the references that remain, so anything above 0 means that something still
      // holds the device.
      EXPECT_EQ(device->Release(), 0u);
    }
    D3D9Test::TearDown();
  }
  IDirect3DDevice9* device = nullptr;
};

TEST_F(TextureTest, TheSaversTextureIsDescribedAsAsked) {
  IDirect3DTexture9* t = nullptr;
  // Neither 100 nor 60 is a power of two: CreateTexture has to take the size as it is and not
  // round it.
  ASSERT_EQ(device->CreateTexture(100, 60, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
            D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 1u);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(t->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 100u);
  EXPECT_EQ(desc.Height, 60u);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
  // With a single level, 0 is the only valid index and 1 is the first one past the end.
  EXPECT_EQ(t->GetLevelDesc(1, &desc), D3DERR_INVALIDCALL);
  EXPECT_EQ(t->GetType(), D3DRTYPE_TEXTURE);
  // The queries above took no reference, so the one from creation is the last.
  EXPECT_EQ(t->Release(), 0u);
}

TEST_F(TextureTest, MipChainHalvesEachLevel) {
  IDirect3DTexture9* t = nullptr;
  // Zero levels asks for the whole chain down to 1 x 1. The longer side sets its length: 16, 8, 4,
  // 2, 1 makes five levels, while the height reaches 1 at level 2 and stays there.
  ASSERT_EQ(device->CreateTexture(16, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
            D3D_OK);
  // This has to be an ASSERT, because the loop below asks for exactly five levels.
  ASSERT_EQ(t->GetLevelCount(), 5u);
  const UINT widths[] = {16, 8, 4, 2, 1}, heights[] = {4, 2, 1, 1, 1};
  for (UINT level = 0; level < 5; ++level) {
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(t->GetLevelDesc(level, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, widths[level]) << level;
    EXPECT_EQ(desc.Height, heights[level]) << level;
  }
  t->Release();
}

TEST_F(TextureTest, CreateTextureRefusesInvalidRequests) {
  struct Case {
    const char* name;
    UINT width, height, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
  };
  // Each row breaks one rule and is valid otherwise, so a failure points at that rule. A 16 x 16
  // texture has five levels (16, 8, 4, 2, 1), which makes 6 one too many.
  const Case cases[] = {
      {"no width", 0, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
      {"no height", 16, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
      {"dynamic in the managed pool", 16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8,
       D3DPOOL_MANAGED},
#ifndef _WIN32
      // Wine takes these two.
      {"more levels than the chain", 16, 16, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
      {"no such pool", 16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL(9)},
#endif
  };
  for (const Case& c : cases) {
    // The pointer starts as a non-null marker that is not dereferenced. Starting from null would
    // hide a refusal that leaves the result unwritten.
    IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &t,
                                    nullptr),
              D3DERR_INVALIDCALL)
        << c.name;
    EXPECT_EQ(t, nullptr) << c.name;
  }
#ifndef _WIN32
  // Wine writes through the null pointer.
  EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr),
            D3DERR_INVALIDCALL);
#endif
}



TEST_F(TextureTest, LockGivesRowsAPitchApart) {
  IDirect3DTexture9* t = nullptr;
  // Five pixels of four bytes need 20 bytes a row, but the pitch may be larger. Rows must
  // therefore be reached through Pitch and not through the width.
  ASSERT_EQ(device->CreateTexture(5, 3, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
            D3D_OK);
  D3DLOCKED_RECT whole{};
  ASSERT_EQ(t->LockRect(0, &whole, nullptr, 0), D3D_OK);
  EXPECT_GE(whole.Pitch, 5 * 4);
  // Each pixel stores its own position as row * 16 + column, so row 2, column 4 holds 36. The row
  // offset is added in bytes, before the cast to 32-bit pixels.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 5; ++i)
      reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(whole.pBits) + j * whole.Pitch)[i] =
          std::uint32_t(j * 16 + i);
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
#ifndef _WIN32
  // The level is no longer locked, so there is nothing left to unlock.
  EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);  // Wine answers D3D_OK
#endif

  // A part of the level starts at its own corner, with the same pitch.
  RECT part{2, 1, 5, 3};
  D3DLOCKED_RECT sub{};
  // The right and bottom edges of a RECT are exclusive: this one covers columns 2 to 4 of rows 1
  // and 2.
  ASSERT_EQ(t->LockRect(0, &sub, &part, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(sub.Pitch, whole.Pitch);
  // The first pixel of the part is column 2 of row 1, written above as 18.
  EXPECT_EQ(*static_cast<std::uint32_t*>(sub.pBits), 16u + 2u);
  // One pitch down and two pixels across is column 4 of row 2, the last pixel of the part, which
  // holds 36.
  EXPECT_EQ(reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(sub.pBits) + sub.Pitch)[2], 32u + 4u);
  EXPECT_EQ(t->UnlockRect(0), D3D_OK);
  EXPECT_EQ(t->LockRect(1, &sub, nullptr, 0), D3DERR_INVALIDCALL);
#ifndef _WIN32
  EXPECT_EQ(t->LockRect(0, nullptr, nullptr, 0), D3DERR_INVALIDCALL);  // Wine writes through it
#endif
  t->Release();
}

// The default pool is the device's memory: only dynamic textures there can be locked.
TEST_F(TextureTest, DefaultPoolLocksOnlyWhenDynamic) {
  IDirect3DTexture9* fixed = nullptr;
  IDirect3DTexture9* dynamic = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &fixed, nullptr),
            D3D_OK);
  // The request differs from the one above only in its usage flag, so the flag alone accounts for
  // the different lock results.
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                  &dynamic, nullptr),
            D3D_OK);
  D3DLOCKED_RECT locked{};
  // A refused lock leaves nothing to unlock, so only the dynamic texture gets an UnlockRect.
  EXPECT_EQ(fixed->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(dynamic->LockRect(0, &locked, nullptr, 0), D3D_OK);
  dynamic->UnlockRect(0);
  fixed->Release();
  dynamic->Release();
}

TEST_F(TextureTest, D3DXGivesAtLeastTheRequestedSize) {
  CreateTextureFn create = d3dxCreateTexture();
  if (!create) GTEST_SKIP() << "no D3DX runtime (d3dx9_43.dll) here";
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(create(device, 100, 60, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(t->GetLevelDesc(0, &desc), D3D_OK);
  // The size is only bounded from below, because D3DX may enlarge it to suit the device. The
  // format and the level count have to match exactly.
  EXPECT_GE(desc.Width, 100u);
  EXPECT_GE(desc.Height, 60u);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(t->GetLevelCount(), 1u);
  t->Release();
  EXPECT_EQ(create(nullptr, 100, 60, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t),
            D3DERR_INVALIDCALL);
}

#ifndef _WIN32
// A device that takes only powers of two: CreateTexture refuses 100 x 60, D3DX gives 128 x 64.
TEST_F(TextureTest, PowerOfTwoDeviceRoundsThroughD3DX) {
  // The device already exists by now, so the restriction has to act on a live device. TearDown
  // lifts it again.
  qvtest::setD3DTexturesPowerOfTwo(true);
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(device->CreateTexture(100, 60, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(D3DXCreateTexture(device, 100, 60, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DSURFACE_DESC desc{};
  t->GetLevelDesc(0, &desc);
  // Each side goes up to the next power of two on its own: 100 lies between 64 and 128, and 60
  // between 32 and 64.
  EXPECT_EQ(desc.Width, 128u);
  EXPECT_EQ(desc.Height, 64u);
  t->Release();
}

TEST_F(TextureTest, StagedTextureFailureReachesD3DX) {
  qvtest::D3DFailures f;
  f.createTexture = true;
  qvtest::setD3DFailures(f);
  IDirect3DTexture9* t = nullptr;
  // The request is valid in itself and 64 is a power of two, so only the staged failure can refuse
  // it.
  EXPECT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  // D3DX must pass the failure on and leave no texture behind. Which error code it returns is left
  // open.
  EXPECT_NE(D3DXCreateTexture(device, 64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  EXPECT_EQ(t, nullptr);
}

// A texture holds its device; a bound texture that goes is unbound, not left dangling.
TEST_F(TextureTest, ReleasedTextureLeavesTheStage) {
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  ASSERT_EQ(device->SetTexture(0, t), D3D_OK);
  // This is the test's only reference, given up while the texture is still set on stage 0.
  t->Release();
  // Starting from a non-null marker proves that GetTexture itself writes the null.
  IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
  ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, nullptr);
}
#endif

}  // namespace

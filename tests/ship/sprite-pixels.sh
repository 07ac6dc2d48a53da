#!/usr/bin/env bash
# Prints how many pixels of a screenshot stand out from its background: the most common
# colour, which is the saver's background. Sprites count at any opacity and in every mode.
# Usage: sprite-pixels.sh IMAGE
set -euo pipefail
convert "${1:?usage: $0 IMAGE}" -depth 8 -format %c histogram:info:- |
  awk -F'[(,)]' '
    { n[NR] = $1 + 0; r[NR] = $2 + 0; g[NR] = $3 + 0; b[NR] = $4 + 0
      if (n[NR] > most) { most = n[NR]; br = r[NR]; bg = g[NR]; bb = b[NR] } }
    function far(a, c) { return a - c > 40 || c - a > 40 }
    END { for (i = 1; i <= NR; i++) if (far(r[i], br) || far(g[i], bg) || far(b[i], bb)) s += n[i]
          print s + 0 }'

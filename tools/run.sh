#!/usr/bin/env bash
# make run: shows the saver. The saver program itself comes with the host and the screen-saver
# library; until then this says so plainly instead of pretending.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/build/linux/qvScreenSaver"
if [[ -x "$program" ]]; then
  exec "$program" /s
fi
echo "The Linux build is ready in build/linux, but the saver program is not part of it yet:"
echo "it arrives with the screen-saver host. 'make test' runs everything that exists."
exit 1

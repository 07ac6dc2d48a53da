# The entry points. Each target first installs the Debian packages it needs (tools/deps.sh).
#   make run      build the Linux program and show the saver with the bundled samples
#   make run-wine the same with the Windows build under Wine
#   make test     build both targets and run every test (Linux, sanitizers, Windows under Wine)
#   make linux    build the Linux tree (build/linux)
#   make windows  build the Windows tree (build/windows)
#   make asan     build the Linux tree with ASan and UBSan (build/asan)
#   make bench    build the benchmarks optimised (build/bench), run them, write docs/performance.md
#   make bench-e2e the Linux program against the Windows build under Wine: CPU per frame on Xvfb
#   make bench-x11 frames as users pay for them: each mode through the X back-end on Xvfb, the X
#                 server's CPU counted, paced at the tick; writes its section of docs/performance.md
#   make fuzz     fuzz the loaders with libFuzzer, FUZZ_SECONDS each (default 60; build/fuzz)
#   make soak     1,000,000 ticks per graphic mode with 20 sprites, plain and sanitized
#   make install  install the Linux program (PREFIX=/usr/local, DESTDIR= for a staging folder)
#   make package  the .deb, the Windows installer and the ZIP, in build/packages
#   make gif      record the animated picture of the README (docs/saver.gif)
#   make clean    remove every build tree
.PHONY: all linux windows asan test run run-wine bench bench-e2e bench-x11 fuzz soak install package gif clean

all: linux windows

linux:
	@tools/deps.sh linux
	@tools/build.sh linux

windows:
	@tools/deps.sh windows
	@tools/build.sh windows

asan:
	@tools/deps.sh linux
	@tools/build.sh asan

test:
	@tools/deps.sh test
	@tools/test-all.sh

PREFIX ?= /usr/local
install: linux
	@DESTDIR="$(DESTDIR)" cmake --install build/linux --prefix "$(PREFIX)" --strip

package:
	@tools/deps.sh package
	@tools/build.sh linux
	@tools/build.sh windows
	@tools/package.sh

gif: linux
	@tools/capture-gif.sh build/linux/qvScreenSaver docs/saver.gif

run: linux
	@tools/run.sh linux

run-wine: windows
	@tools/deps.sh test
	@tools/run.sh wine

bench:
	@tools/deps.sh bench
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON -DQV_BUILD_TESTS=OFF >/dev/null
	@cmake --build build/bench --parallel
	@build/bench/saver_bench --qv-report=docs

bench-e2e:
	@tools/deps.sh bench
	@tools/deps.sh test
	@bench/e2e.sh

bench-x11:
	@tools/deps.sh bench
	@tools/deps.sh test
	@bench/x11_frames.sh

fuzz:
	@tools/deps.sh fuzz
	@tools/fuzz.sh

soak:
	@tools/deps.sh linux
	@tools/soak.sh

clean:
	rm -rf build

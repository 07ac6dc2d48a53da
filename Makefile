# The entry points. Each target first installs the Debian packages it needs (tools/deps.sh).
#   make run      build the Linux program and show the saver with the bundled samples
#   make run-wine the same with the Windows build under Wine
#   make test     build both targets and run every test (Linux, sanitizers, Windows under Wine)
#   make linux    build the Linux tree (build/linux)
#   make windows  build the Windows tree (build/windows)
#   make asan     build the Linux tree with ASan and UBSan (build/asan)
#   make bench    build the benchmarks optimised (build/bench) and run them
#   make clean    remove every build tree
.PHONY: all linux windows asan test run run-wine bench clean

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

run: linux
	@tools/run.sh linux

run-wine: windows
	@tools/deps.sh test
	@tools/run.sh wine

bench:
	@tools/deps.sh bench
	@cmake -S bench -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build/bench --parallel
	@build/bench/gdi_bench

clean:
	rm -rf build

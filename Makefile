# Two commands on a fresh Debian 12 machine: `make run` and `make test`.
# Both install the Debian packages that are missing (as root, or through sudo).

PRESET   ?= release
BUILD    := build/$(PRESET)
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake make g++ qt6-base-dev qt6-websockets-dev nlohmann-json3-dev \
            ca-certificates openssl clang-format fonts-noto-cjk fonts-symbola
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test bench build deps format demo clean

# Standard output belongs to the monitor's own diagnostic lines.
run: build
	@$(BUILD)/src/app/token-monitor

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Figures for the ingest, cleanup, memory, search and refresh paths (printed,
# not asserted), each beside its baseline from the same run.
bench: build
	$(BUILD)/bench/bench-ingest
	$(BUILD)/bench/bench-search
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/bench-refresh
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/bench-paint

build: deps
	@cmake --preset $(PRESET) >&2
	@cmake --build --preset $(PRESET) -j $(JOBS) >&2

# Installs only what is missing; refreshes the package lists only if needed.
deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing >&2; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  $(SUDO) apt-get install -y --no-install-recommends $$missing \
	    || { $(SUDO) apt-get update && $(SUDO) apt-get install -y --no-install-recommends $$missing; }; \
	fi

# Rewrites every C++ source in place with the project's style.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The monitor fed by the local stream simulator instead of the real service.
demo: deps
	cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DMONITOR_BUILD_TESTS=OFF \
	  -DMARKET_STREAM_URL=ws://127.0.0.1:18765/ws?meme >&2
	cmake --build build/demo -j $(JOBS)
	build/demo/tools/stream-simulator 18765 & sim=$$!; \
	  build/demo/src/app/token-monitor; kill $$sim

clean:
	rm -rf build

# Two commands on a fresh Debian 12 machine: `make run` and `make test`.
# Both install the Debian packages that are missing (as root, or through sudo).

PRESET   ?= release
BUILD    := build/$(PRESET)
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake make g++ qt6-base-dev qt6-websockets-dev qt6-multimedia-dev qt6-charts-dev libqt6opengl6-dev nlohmann-json3-dev libicu-dev libzstd-dev libboost-dev libmimalloc-dev libabsl-dev pkg-config \
            qt6-translations-l10n \
            ca-certificates openssl clang-format fonts-noto-cjk fonts-symbola desktop-file-utils \
            dpkg-dev file xvfb dbus-daemon dunst
# lintian only checks what `make package` built; the test suite does not need it.
PACKAGE_PACKAGES := lintian
X_PACKAGES := xvfb openbox imagemagick xdotool
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PREFIX   ?= /usr/local
DESTDIR  ?=
SOAK_MINUTES ?= 10
FLOOD_MINUTES ?= 20
# The demo build dials the simulator on this port (make demo DEMO_PORT=N).
DEMO_PORT ?= 18765
DEMO     := build/demo

.PHONY: run run-build test test-asan fuzz bench build deps format demo demo-build soak flood \
        week-old screenshot detail-screenshot board-screenshot laptop-screenshots alert-screenshots backtest-screenshot install package clean

# Standard output belongs to the monitor's own diagnostic lines.
run: run-build
	@$(BUILD)/src/app/token-monitor

# Only what `make run` launches: the monitor, without tests, tools or benchmarks.
run-build: deps
	@cmake --preset $(PRESET) >&2
	@cmake --build --preset $(PRESET) -j $(JOBS) --target token-monitor >&2

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole suite built with AddressSanitizer and UBSan (the asan preset).
# Qt's own allocations that live until exit are not ours to fix: leaks are
# not reported. Any UBSan finding fails the test that triggers it.
ASAN_ENV := QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
            UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

test-asan: deps
	@cmake --preset asan >&2
	@cmake --build --preset asan -j $(JOBS) >&2
	cd build/asan && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS)

# The message path under libFuzzer with ASan and UBSan, for FUZZ_SECONDS,
# starting from fuzz/corpus/seeds; inputs up to FUZZ_MAX_LEN bytes.
# New inputs collect in build/fuzz/corpus, crashes in build/fuzz/artifacts;
# a crasher worth keeping goes to fuzz/corpus/crashers, which make test replays.
FUZZ_SECONDS  ?= 300
FUZZ_MAX_LEN  ?= 16384
FUZZ_BUILD    := build/fuzz
FUZZ_PACKAGES := clang-14 libclang-rt-14-dev

# Allocation and free stacks are kept 5 frames deep (ASan's default, 30, cost
# a quarter of the executions); a crasher kept in fuzz/corpus/crashers shows
# them whole under make test-asan.
FUZZ_ASAN_OPTIONS := malloc_context_size=5

fuzz:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(FUZZ_PACKAGES)"
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMONITOR_FUZZ=ON -DMONITOR_BUILD_TESTS=OFF >&2
	@cmake --build $(FUZZ_BUILD) --target fuzz-stream-message -j $(JOBS) >&2
	@mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/artifacts
	ASAN_OPTIONS=$(FUZZ_ASAN_OPTIONS) nice -n 10 $(FUZZ_BUILD)/fuzz/fuzz-stream-message \
	  $(FUZZ_BUILD)/corpus fuzz/corpus/seeds \
	  -dict=fuzz/stream_message.dict -max_len=$(FUZZ_MAX_LEN) -rss_limit_mb=4096 \
	  -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(FUZZ_BUILD)/artifacts/ \
	  -print_final_stats=1 >&2

# Figures for the ingest, cleanup, memory, search and refresh paths (printed,
# not asserted), each beside its baseline from the same run.
bench: build
	$(BUILD)/bench/bench-ingest
	$(BUILD)/bench/bench-marks
	$(BUILD)/bench/bench-search
	$(BUILD)/bench/bench-ranking
	$(BUILD)/bench/bench-parse
	$(BUILD)/bench/bench-stream-turns
	$(BUILD)/bench/bench-history
	$(BUILD)/bench/bench-alert-record
	$(BUILD)/bench/bench-backtest
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/bench-refresh
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/bench-paint
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/bench-hostile-text
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/bench-detail-window
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/bench-stage-board
	$(BUILD)/bench/bench-pool-churn allocators 40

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

# The monitor fed by the local market simulator instead of the real service,
# or by a recording (make demo REPLAY=FILE [REPLAY_SPEED=X]). A file the
# simulator refuses is reported and ends the demo.
REPLAY_SPEED ?= 1
DEMO_FEED = $(if $(REPLAY),--replay $(abspath $(REPLAY)) --speed $(REPLAY_SPEED),--snapshot 400)

# The demo's status is the monitor's: a simulator that has already gone by
# the time the window closes is no failure.
demo: demo-build
	$(DEMO)/tools/stream-simulator --port $(DEMO_PORT) $(DEMO_FEED) 2>$(DEMO)/simulator.log & sim=$$!; \
	  sleep 1; if ! kill -0 $$sim 2>/dev/null; then cat $(DEMO)/simulator.log >&2; exit 2; fi; \
	  $(DEMO)/src/app/token-monitor; status=$$?; \
	  kill $$sim 2>/dev/null; wait $$sim 2>/dev/null; exit $$status

# The monitor built to dial the simulator, with the production timings.
demo-build: deps
	@cmake -S . -B $(DEMO) -DCMAKE_BUILD_TYPE=Release -DMONITOR_BUILD_TESTS=OFF \
	  -DMARKET_STREAM_URL=ws://127.0.0.1:$(DEMO_PORT)/ws?meme >&2
	@cmake --build $(DEMO) -j $(JOBS) >&2

# Hours of market in minutes: the demo build shown in a private X server,
# ten times the busiest rate, a fault every few seconds (make soak SOAK_MINUTES=N).
soak: PACKAGES += $(X_PACKAGES)
soak: demo-build
	tools/scripts/soak.sh $(SOAK_MINUTES) $(DEMO)/src/app/token-monitor \
	  $(DEMO)/tools/stream-simulator $(DEMO_PORT)

# make bench's cost of a pooled token, bytes resident: the flood's memory budget.
BENCH_BYTES_PER_TOKEN = $$($(BUILD)/bench/bench-ingest | sed -n 's/^ *resident \([0-9]*\) B\/token.*/\1/p')

# A flood: the production (demo) build shown in a private X server against
# 200 times the busiest rate, 500 new tokens and 2,000 full-record updates a
# second; per minute the longest and median second's GUI wait, CPU and
# memory; the pool checked against what was sent through a traced twin
# (make flood FLOOD_MINUTES=N).
flood: PACKAGES += $(X_PACKAGES) libxcb1-dev
flood: demo-build build
	tools/scripts/flood.sh $(FLOOD_MINUTES) $(DEMO)/src/app/token-monitor \
	  $(DEMO)/tools/stream-simulator \
	  $(DEMO)/tools/gui-stall-probe $(DEMO_PORT) "$(BENCH_BYTES_PER_TOKEN)"

# A week-old pool beside a fresh one: the production build's CPU and longest
# GUI wait at the busiest real rate with 240,000 tokens pooled first, rule and
# alerts off and on, shown at 1920x1080 (make week-old WEEK_OLD_SECONDS=N a run).
WEEK_OLD_SECONDS ?= 90
week-old: PACKAGES += $(X_PACKAGES) libxcb1-dev dbus-daemon dunst
week-old: demo-build
	tools/scripts/week_old.sh $(WEEK_OLD_SECONDS) $(DEMO)/src/app/token-monitor \
	  $(DEMO)/tools/stream-simulator \
	  $(DEMO)/tools/gui-stall-probe $(DEMO_PORT)

# The README picture: the demo window with both tables full, under Xvfb.
screenshot: PACKAGES += $(X_PACKAGES)
screenshot: demo-build
	tools/scripts/screenshot.sh docs/screenshot.png $(DEMO)/src/app/token-monitor \
	  $(DEMO)/tools/stream-simulator $(DEMO_PORT)

# The README picture of a token's detail window, opened from the ranking's
# context menu against the same market.
detail-screenshot: PACKAGES += $(X_PACKAGES)
detail-screenshot: demo-build
	tools/scripts/detail_screenshot.sh docs/detail_window.png $(DEMO)/src/app/token-monitor \
	  $(DEMO)/tools/stream-simulator $(DEMO_PORT)

# The README picture of the lifecycle board, opened from the ranking header's
# menu against the same market.
board-screenshot: PACKAGES += $(X_PACKAGES)
board-screenshot: demo-build
	tools/scripts/board_screenshot.sh docs/stage_board.png $(DEMO)/src/app/token-monitor \
	  $(DEMO)/tools/stream-simulator $(DEMO_PORT)

laptop-screenshots: PACKAGES += $(X_PACKAGES)
laptop-screenshots: demo-build
	tools/scripts/laptop_screenshots.sh docs/laptop_window.png docs/laptop_board.png \
	  $(DEMO)/src/app/token-monitor $(DEMO)/tools/stream-simulator $(DEMO_PORT)

# The README pictures of the rule and its alerts: the ranking header's menu,
# the rule dialog and a notification, under Xvfb with a tray and dunst.
alert-screenshots: PACKAGES += $(X_PACKAGES) trayer dunst dbus-daemon
alert-screenshots: demo-build
	tools/scripts/alert_screenshots.sh docs $(DEMO)/src/app/token-monitor \
	  $(DEMO)/tools/stream-simulator $(DEMO_PORT)

# The README picture of 规则回测: the window drawn offscreen after a run over
# two simulated hours.
backtest-screenshot: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/tools/backtest-window-picture docs/backtest_window.png 120

# The binary, its desktop entry and icon under $(PREFIX) (staged under $(DESTDIR) if given).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) >&2

# token-monitor_<version>_<arch>.deb (the monitor, its entry and icon) and
# token-monitor-tools_<version>_<arch>.deb (stream-recorder, stream-simulator, token-backtest)
# here, built with CPack; lintian then lists what it finds (an error fails).
package: PACKAGES += $(PACKAGE_PACKAGES)
package: build
	rm -rf build/package
	cd $(BUILD) && cpack -G DEB -B $(CURDIR)/build/package >&2
	cp build/package/*.deb .
	lintian --fail-on error build/package/*.deb >&2

clean:
	rm -rf build

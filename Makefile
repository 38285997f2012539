# The two commands a player or developer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# CI=true (set by .ci/run) builds with warnings as errors, also in a build folder configured before.
WERROR_FLAG = $(if $(filter true,$(CI)),-DKRUGLAUF_WERROR=ON)

.PHONY: run test test-unit test-desktop test-server test-packaging build deps bench contact-sheet golden-pictures test-asan fuzz clean server package web bench-web test-web

deps:
	@scripts/install-deps $(if $(SERVER_ONLY),server)

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(WERROR_FLAG)

build: deps $(BUILD)/CMakeCache.txt
	$(if $(WERROR_FLAG),cmake -S . -B $(BUILD) $(WERROR_FLAG) >/dev/null)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/kruglauf

# The score server on SQLite at 127.0.0.1:8080; SERVER_FLAGS adds options (see --help). The game's
# web page is served at /play/ once `make web` has built it.
server: build
	$(BUILD)/server/kruglauf-server --listen 127.0.0.1:8080 $(if $(wildcard $(WEB_BUILD)/kruglauf.wasm),--web-root $(WEB_BUILD)) $(SERVER_FLAGS)

# The web page's tests (CTest label web) need the browser build beside the desktop one; a build of
# the score server alone has no page.
SERVER_ONLY = $(findstring KRUGLAUF_GAME=OFF,$(CMAKE_FLAGS))
test: build $(if $(SERVER_ONLY),,web)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# One tier alone (see tests/CMakeLists.txt): `make test-unit` takes seconds and needs no X server;
# test-desktop, test-server and test-packaging run the others.
test-unit test-desktop test-server test-packaging: test-%: build
	cd $(BUILD) && ctest -L '^$*$$' --output-on-failure -j $(JOBS)
test-web: build web
	cd $(BUILD) && ctest -L '^web$$' --output-on-failure -j $(JOBS)

# The game as a web page (WebAssembly) in $(WEB_BUILD): a configure of its own with Debian's
# emscripten; the resources come from the desktop build's generator.
WEB_BUILD ?= build-web
EMSDK_ENV = NODE_PATH=/usr/share/nodejs
web: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kruglauf_resources
	@mkdir -p $(WEB_BUILD)/cmake
	$(EMSDK_ENV) emcmake cmake -S . -B $(WEB_BUILD)/cmake -DCMAKE_BUILD_TYPE=Release \
	    -DKRUGLAUF_NATIVE_BUILD=$(abspath $(BUILD)) -DKRUGLAUF_WEB_OUT=$(abspath $(WEB_BUILD)) $(WERROR_FLAG) >/dev/null
	$(EMSDK_ENV) cmake --build $(WEB_BUILD)/cmake -j $(JOBS)

# Debian packages (the game, and the score server when it is built) from the build, into $(BUILD)/packages.
package: build
	cd $(BUILD) && cpack --config CPackConfig.cmake -B packages
	@ls -1 $(BUILD)/packages/*.deb

bench: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	scripts/run-benchmarks $(BUILD)
	$(if $(wildcard $(WEB_BUILD)/kruglauf.wasm),$(WEB_BENCH))

# The web page's goals (download, first frame, work of a pass) in headless Chromium.
WEB_BENCH = python3 bench/web/web_bench.py --page $(WEB_BUILD) --server $(BUILD)/server/kruglauf-server \
	--script tests/game/golden/level1_cleared.keys
bench-web: build web
	$(WEB_BENCH)

contact-sheet: build
	$(BUILD)/tools/resgen/kr-contact-sheet $(BUILD)/contact-sheet
	@echo "contact sheets written to $(BUILD)/contact-sheet/"

# Rewrites the golden pictures (tests/game/golden/pictures) from the runner: only after a change
# to the drawing that was meant, and looked at.
golden-pictures: build
	cmake -DRUNNER=$(BUILD)/tools/headless/kruglauf-headless -DCOMPARE=$(BUILD)/tools/headless/kr-picture-compare \
	      -DLIST=tests/game/golden/pictures.list -DGOLDEN=tests/game/golden -DWORK=$(BUILD)/tests/game -DUPDATE=ON \
	      -P tests/game/GoldenPictures.cmake

# The whole suite under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer. The LSan
# suppressions name third-party libraries only (see the file); full malloc stacks let them match
# by function, not by whole library.
ASAN_BUILD ?= build-asan
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/hardening/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DKRUGLAUF_ASAN=ON -DCMAKE_BUILD_TYPE=Debug $(WERROR_FLAG)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang) run FUZZ_SECONDS each, default 60.
fuzz: deps
	scripts/run-fuzzers

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz $(WEB_BUILD)

# The two commands a player or developer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build deps bench contact-sheet test-asan fuzz clean

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/kruglauf

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	scripts/run-benchmarks $(BUILD)

contact-sheet: build
	$(BUILD)/tools/resgen/kr-contact-sheet $(BUILD)/contact-sheet
	@echo "contact sheets written to $(BUILD)/contact-sheet/"

test-asan: deps
	cmake -S . -B build-asan -DKRUGLAUF_ASAN=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

fuzz: deps
	scripts/run-fuzzers

clean:
	rm -rf $(BUILD) build-asan build-fuzz

# The two commands of the README: `make run` plays, `make test` runs every test.
# Both install what is missing, configure and build first.

WERROR ?= OFF
JOBS ?= $(shell nproc)

.PHONY: all deps build run test sanitize bench format format-check tidy clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake --preset default -DRAILSHOT_WERROR=$(WERROR)
	cmake --build build -j $(JOBS)

run: build
	./build/src/railshot

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

# Mesa's software GL driver is unloaded when SDL shuts down and leaves its allocations in an unknown module,
# which the leak checker cannot suppress by name: keeping it loaded for the whole run hides nothing of ours.
MESA_SWRAST := $(firstword $(wildcard /usr/lib/*/dri/swrast_dri.so))

sanitize: deps
	cmake --preset asan
	cmake --build build-asan -j $(JOBS)
	LD_PRELOAD=$(MESA_SWRAST) ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

bench: deps
	cmake --preset bench
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/railshot_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

tidy: build
	scripts/tidy

clean:
	rm -rf build build-asan build-bench

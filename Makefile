# Thin wrapper over CMake: the two set-up commands are `make demo` and
# `make test`.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build test test-sanitize demo install bench fuzz windows clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

# A transfer on the bundled sample log, into a scratch Mcmail directory;
# then the record it appended.
demo: build
	@rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo/mcmail
	@BGFAX="$(CURDIR)/examples" MCMAIL="$(CURDIR)/$(BUILD)/demo/mcmail" \
	  $(BUILD)/trovane 01; status=$$?; echo; echo; \
	  echo "trovane exited with $$status; the record it appended to $(BUILD)/demo/mcmail/MCMAIL1.INH:"; \
	  od -A d -t x1z -v $(BUILD)/demo/mcmail/MCMAIL1.INH; exit $$status

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: build
	bench/run.sh $(BUILD)/trovane

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-win

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DTROVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# libFuzzer targets (clang), each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -DTROVANE_FUZZ=ON -DTROVANE_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	@for f in build-fuzz/*_fuzz; do \
	  mkdir -p fuzz-corpus/$$(basename $$f); \
	  echo "== $$f"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 fuzz-corpus/$$(basename $$f) 2>&1 | grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|crash-' ; \
	done

# Thin wrapper over CMake: the two set-up commands are `make demo` and
# `make test`.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# `make test` also runs the Windows build's tests under Wine when it can.
WINDOWS_TESTS ?= 1
# Make's own "Entering directory" lines, here and in the builds CMake runs,
# say nothing a reader needs.
MAKEFLAGS += --no-print-directory

.PHONY: all build test test-sanitize test-windows run-windows-tests demo install uninstall bench bench-sizes fuzz windows dos dos-for-tests clean deps-demo deps-test deps-package build-program package

# A cross build's toolchain file counts only when its build directory is
# configured the first time; given again, CMake warns that it went unused.
#   $(call toolchain,BUILD_DIR,FILE)
toolchain = $(if $(wildcard $(1)/CMakeCache.txt),,-DCMAKE_TOOLCHAIN_FILE=$(2))

# One suite's tests through ctest, its results kept for tools/test-summary
# (BUILD_DIR/ctest-results.xml) and its whole output in BUILD_DIR/ctest.log.
#   $(call run_ctest,BUILD_DIR)
run_ctest = echo "Running the tests of $(1) (their output: $(1)/ctest.log)"; \
  ctest --test-dir $(1) --output-on-failure -j $(JOBS) --timeout 300 \
    --output-junit $(abspath $(1))/ctest-results.xml >$(1)/ctest.log 2>&1

all: build

# Both set-up commands first make sure the machine has what they need: on a
# bare Debian or Ubuntu machine, as root, the script installs it.
deps-demo:
	@tools/install-deps demo
deps-test:
	@tools/install-deps test
deps-package:
	@tools/install-deps package

build:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The program alone, without the tests and without GoogleTest; one line per
# target instead of one per source file (warnings and errors still show).
build-program: deps-demo
	@echo "Building $(BUILD)/trovane"
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DTROVANE_TESTS=OFF -DCMAKE_RULE_MESSAGES=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target trovane -- --no-print-directory

# Every suite runs, whatever an earlier one gave; the last line is the one
# account of them all (tools/test-summary), and a failure fails the target.
test: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DTROVANE_TESTS=ON -DCMAKE_RULE_MESSAGES=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@$(MAKE) dos-for-tests
	@rm -f $(BUILD)/ctest-results.xml $(WIN_BUILD)/ctest-results.xml; status=0; \
	$(call run_ctest,$(BUILD)); \
	tools/check-test-names $(BUILD) || status=1; \
	suites="native=$(BUILD)/ctest-results.xml"; \
	if [ "$(WINDOWS_TESTS)" = 1 ]; then \
	  $(MAKE) run-windows-tests || status=1; \
	  [ -f $(WIN_BUILD)/ctest-results.xml ] && suites="$$suites windows=$(WIN_BUILD)/ctest-results.xml"; \
	fi; \
	tools/test-summary $$suites || status=1; \
	exit $$status

# A transfer on the bundled sample log, into a scratch Mcmail directory;
# then the record it appended.
demo: build-program
	@rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo/mcmail
	@BGFAX="$(CURDIR)/examples" MCMAIL="$(CURDIR)/$(BUILD)/demo/mcmail" \
	  $(BUILD)/trovane 01; status=$$?; echo; echo; \
	  echo "trovane exited with $$status; the record it appended to $(BUILD)/demo/mcmail/MCMAIL1.INH:"; \
	  od -A d -t x1z -v $(BUILD)/demo/mcmail/MCMAIL1.INH; exit $$status

# The installed program is stripped; build/trovane keeps its symbols.
# What went where is kept in $(BUILD)/installed.txt, which `make uninstall`
# takes away again (the files, and the directories the install made).
install: build-program
	@tools/install-tree install $(BUILD) $(PREFIX) $(BUILD)/installed.txt

uninstall:
	@tools/install-tree uninstall $(PREFIX) $(BUILD)/installed.txt

# The release files, from builds of their own: the Debian package (in
# $(PACKAGE_BUILD)) and the zip of the Windows and MS-DOS programs (in
# $(PACKAGE_BUILD)-win). The MS-DOS program goes in when `make dos` can
# build it.
PACKAGE_BUILD ?= build-package
package: deps-package
	@echo "Building the Debian package"
	@cmake -S . -B $(PACKAGE_BUILD) -DTROVANE_TESTS=OFF -DCMAKE_RULE_MESSAGES=OFF >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target trovane -- --no-print-directory
	@cd $(PACKAGE_BUILD) && cpack -G DEB | grep 'generated'
	@tools/check-release deb $(PACKAGE_BUILD)/trovane_*.deb
	@dos=; \
	if printf '#include <cstdint>\n' | g++ -m16 -x c++ -fsyntax-only - >/dev/null 2>&1; then \
	  $(MAKE) --no-print-directory dos && dos=$(CURDIR)/$(DOS_BUILD)/TROVANE.EXE || exit 1; \
	fi; \
	if [ -n "$$dos" ] && [ -f "$$dos" ]; then echo "Building the zip of the Windows and MS-DOS programs"; \
	else dos=; echo "Building the zip of the Windows program (no MS-DOS build here: DOS\\TROVANE.EXE left out)"; fi; \
	cmake -S . -B $(PACKAGE_BUILD)-win $(call toolchain,$(PACKAGE_BUILD)-win,cmake/mingw-w64.cmake) \
	  -DTROVANE_TESTS=OFF -DCMAKE_RULE_MESSAGES=OFF -DTROVANE_DOS_PROGRAM="$$dos" >/dev/null && \
	cmake --build $(PACKAGE_BUILD)-win -j $(JOBS) --target trovane -- --no-print-directory && \
	(cd $(PACKAGE_BUILD)-win && cpack -G ZIP | grep 'generated') && \
	tools/check-release zip $(PACKAGE_BUILD)-win/trovane_*_windows_dos.zip

# The three ratios against their floors, measured in one run (a few
# minutes): a typical run against /bin/true, a 256 MiB log against cat and
# wc -l, the MS-DOS program in DOSBox against a plain 4 KiB-block reader
# (when the DOS build can be made here), and the DOS program's sizes.
bench: build
	@$(MAKE) --no-print-directory dos-for-tests
	bench/floors.sh $(BUILD)/trovane $(DOS_BUILD)

# Throughput and memory on logs of 1 MiB to 1 GiB beside wc -l and tail.
bench-sizes: build
	bench/run.sh $(BUILD)/trovane

# trovane.exe for 64-bit Windows, cross-built with MinGW-w64, statically
# linked.
WIN_BUILD ?= build-win
windows:
	cmake -S . -B $(WIN_BUILD) $(call toolchain,$(WIN_BUILD),cmake/mingw-w64.cmake) >/dev/null
	cmake --build $(WIN_BUILD) -j $(JOBS)

# The Windows build's tests under Wine, when MinGW-w64 and Wine are here.
test-windows: build
	@rm -f $(WIN_BUILD)/ctest-results.xml; status=0; \
	$(MAKE) run-windows-tests || status=1; \
	if [ -f $(WIN_BUILD)/ctest-results.xml ]; then \
	  tools/test-summary windows=$(WIN_BUILD)/ctest-results.xml || status=1; fi; \
	exit $$status

# The build and the ctest run of test-windows, the account left to the
# caller (tools/test-summary reads the results); fails only when the build
# fails.
run-windows-tests:
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 && command -v wine >/dev/null 2>&1 && [ -f /usr/src/googletest/CMakeLists.txt ]; then \
	  $(MAKE) windows || exit 1; \
	  export TROVANE_NATIVE=$(CURDIR)/$(BUILD)/trovane; $(call run_ctest,$(WIN_BUILD)); \
	  exit 0; \
	else echo "Windows build tests skipped: MinGW-w64, Wine or /usr/src/googletest missing"; fi

# TROVANE.EXE for MS-DOS (386 real mode), with the tools of its DOSBox
# tests, in build-dos (the native build's DOS tests look there).
DOS_BUILD ?= build-dos
dos:
	cmake -S . -B $(DOS_BUILD) $(call toolchain,$(DOS_BUILD),cmake/dos.cmake) >/dev/null
	cmake --build $(DOS_BUILD) -j $(JOBS)

# The DOS build for `make test`, when g++ can emit real-mode code (the
# 32-bit headers of g++-multilib) and DOSBox is there to run it; the DOS
# tests report themselves skipped otherwise.
dos-for-tests:
	@if command -v dosbox >/dev/null 2>&1 && printf '#include <cstdint>\n' | g++ -m16 -x c++ -fsyntax-only - >/dev/null 2>&1; then \
	  $(MAKE) --no-print-directory dos; \
	else echo "DOS build tests skipped: dosbox or g++-multilib missing"; fi

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-win $(DOS_BUILD) $(PACKAGE_BUILD) $(PACKAGE_BUILD)-win

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize WINDOWS_TESTS=0 CMAKE_FLAGS="-DTROVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# libFuzzer targets (clang), each run for FUZZ_SECONDS. Every target runs
# even when an earlier one fails; a crash or a broken property in any of
# them fails the recipe, with its log and the failing input kept in
# $(FUZZ_BUILD).
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz
fuzz:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DTROVANE_FUZZ=ON -DTROVANE_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@status=0; \
	for f in $(FUZZ_BUILD)/*_fuzz; do \
	  name=$$(basename $$f); \
	  mkdir -p fuzz-corpus/$$name $(FUZZ_BUILD)/artifacts; \
	  echo "== $$name"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$name- \
	    fuzz-corpus/$$name >$(FUZZ_BUILD)/$$name.log 2>&1; \
	  code=$$?; \
	  grep -E 'stat::number_of_executed_units|property broken|ERROR|SUMMARY|Test unit written' $(FUZZ_BUILD)/$$name.log; \
	  if [ $$code -ne 0 ]; then \
	    status=1; echo "$$name: FAILED with $$code (log: $(FUZZ_BUILD)/$$name.log)"; \
	  fi; \
	done; \
	exit $$status

# The two commands of the README: `make test` and `make run`.
JOBS ?= $(shell nproc)
TEST_DIR := build/test
RUN_DIR := build/release
TSAN_DIR := build/tsan
# The suites whose threads meet: the session's, the event primitives',
# the log's, the row memory's and shared texts', the charts' history
# loaders', the graph editor's merge, the automation notices a worker
# raises, the order transactions a pool runs, the D-Bus server's event gate,
# whose filter runs on the bus connection's thread, and the thread that
# sends its events; every filter of the application's events that the
# workers' messages pass (the exit requests', the chart editor's, the
# message pumps', an order window's guard, the input helper's watch); and
# the suppressions' own suite: what they must still report.
TSAN_SUITES := $(patsubst tests/session/%.cpp,session_%,$(wildcard tests/session/*_test.cpp)) platform_event_test \
	core_log_trace_test tables_row_memory_test tables_shared_text_test \
	charts_history_loader_test charts_live_data_test charteditors_graph_merge_test automation_event_firing_test \
	automation_transactions_test automation_dbus_gateway_restarts_test automation_dbus_event_gate_test \
	automation_dbus_event_sender_test app_exit_requests_test charteditors_chart_collection_editor_test \
	controls_window_utils_test automation_replication_pump_test orders_rows_gone_guard_test walk_real_input_test \
	automation_dbus_tsan_suppressions_test automation_table_settings_race_test

# ccache reuses objects built with the precompiled header only when it may
# ignore the header's defines, time macros and file times.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# Paths relative to the checkout and no build folder in the hash, so that a second
# checkout of the tree (a worktree) reuses the objects of the first.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

FUZZ_DIR := build/fuzz
# Seconds each fuzz target runs in `make fuzz`; FUZZ_TARGETS picks some.
FUZZ_SECONDS ?= 180
FUZZ_TARGETS ?=

.PHONY: deps test test-stress run bench tsan tsan-pass fuzz fuzz-seeds walk clean

deps:
	@bash scripts/install-deps.sh

test: deps
	@# -g1 keeps the line tables sanitizer reports need and compiles a quarter faster than -g.
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVL_SANITIZE=ON -DVL_BENCH=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)
	@cd $(TEST_DIR) && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen \
		ctest --output-on-failure -j $(JOBS)

# `make test` with a CPU hog on every core (HOGS=n for another count), or
# with LOAD=build beside a second build of the tree (many short compiler
# processes, their memory and their writes; LOAD=both for the two): the
# outcome of no test may depend on how busy the machine is.
LOAD ?= cpu
# Run from the optimised build before the load and under it (BENCH=0 skips them).
STRESS_BENCHES := vl_bench_trading_day vl_bench_historychart_indicators vl_bench_tablewindow vl_bench_dbus_automation
test-stress: deps
	@bash scripts/install-deps.sh stress
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVL_SANITIZE=ON -DVL_BENCH=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)
	@# The benchmarks the script runs quiet and under the load, optimised.
	@cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL_TESTS=OFF -DVL_BENCH=ON >/dev/null
	@cmake --build $(RUN_DIR) -j $(JOBS) --target $(STRESS_BENCHES)
	@LOAD=$(LOAD) BENCH_DIR=$(RUN_DIR) bash scripts/stress-test.sh $(TEST_DIR) -j $(JOBS)

# The terminal against the local gateway's demo market and the local history
# server, with a demo profile and data folder of its own under build/demo
# (scripts/run-demo.sh).
run: deps
	@cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL_TESTS=OFF >/dev/null
	@cmake --build $(RUN_DIR) -j $(JOBS) --target vormlink vormlink-gateway vormlink-history vormlink-automation
	@bash scripts/run-demo.sh $(RUN_DIR) build/demo

bench: deps
	@cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL_TESTS=OFF >/dev/null
	@cmake --build $(RUN_DIR) -j $(JOBS)
	@# The automation server's benchmark needs a session bus of its own.
	@for b in $(RUN_DIR)/bench/vl_bench_*; do [ -x "$$b" ] || continue; \
		case "$$b" in *dbus*) sh tests/automation/dbus/run-under-bus.sh "$$b";; *) "$$b";; esac; done

# Not part of `make test`: the threaded suites under ThreadSanitizer. A
# suite is named by its file (<folder>_<file>); the build's test_suites.txt
# says which executable holds it, and VL_TEST_FILE runs only its tests.
# Then the whole program in one run (tests/app/whole): the terminal, its
# gateway and history server and an automation client, all built with the
# sanitizer; its reports go to files that the suite reads at its end, and
# any with a frame in our code fails it. The programs themselves are built
# with it too.
TSAN_WHOLE := app_whole_program_test
# The first pass leaves Qt Core's and Qt D-Bus's calls unwatched
# (scripts/tsan.supp); the second watches them, with the reports from inside
# Qt suppressed by the Qt function they lie in (scripts/tsan-qt.supp), so
# that it sees a text or list of ours that Qt Core frees or reallocates in
# one thread while another reads it. TSAN_PASSES=watched-qt runs the second
# alone. (Both see a text of ours assigned in one thread while another
# copies it: cmake/TsanQtAssign.cpp.)
TSAN_PASSES ?= first watched-qt
# The suites of the second pass: those whose threads are ours and meet
# through our own locks, atomics and events. It leaves out the session's
# suites (and the settings race's, which runs a slot's worker), whose workers
# post to the user interface thread: Qt grows and
# shifts its queue of posted events in functions it does not export, under
# its futex lock, and the reports that now and then gives have no name to
# suppress them by but our own PostMessage's. It leaves out too the suites in
# which Qt's own threads (the D-Bus connection's, a thread pool's, a file
# dialog's; the whole terminal's, with its automation server and painting
# pool) hand Qt's texts, events and messages to ours, for the same reason.
# The first pass runs them all, and the whole program.
TSAN_WATCHED_QT_SUITES := platform_event_test core_log_trace_test tables_row_memory_test tables_shared_text_test \
	charts_history_loader_test charts_live_data_test charteditors_graph_merge_test automation_event_firing_test \
	automation_transactions_test orders_rows_gone_guard_test walk_real_input_test automation_replication_pump_test \
	automation_dbus_tsan_suppressions_test
tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVL_TSAN=ON -DVL_TESTS=ON -DVL_BENCH=OFF >/dev/null
	@cd $(TSAN_DIR) && for t in $(TSAN_SUITES) $(TSAN_WHOLE); do \
		grep -q "^$$t " test_suites.txt || { echo "tsan: no suite $$t" >&2; exit 1; }; done
	@for t in $(TSAN_WATCHED_QT_SUITES); do case " $(TSAN_SUITES) " in *" $$t "*) ;; \
		*) echo "tsan: $$t is in the second pass but not in TSAN_SUITES" >&2; exit 1;; esac; done
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target vormlink vormlink-gateway vormlink-history vormlink-automation \
		$$(for t in $(TSAN_SUITES) $(TSAN_WHOLE); do awk -v t=$$t '$$1 == t { print $$2 }' $(TSAN_DIR)/test_suites.txt; done | sort -u)
	@for pass in $(TSAN_PASSES); do $(MAKE) --no-print-directory tsan-pass TSAN_PASS=$$pass || exit 1; done

# One pass of `make tsan` over the built suites: TSAN_PASS=first, or
# watched-qt with build/tsan/tsan-qt.supp, which the build writes
# (CMakeLists.txt).
TSAN_PASS ?= first
tsan-pass:
	@cd $(TSAN_DIR) && for t in $(if $(filter watched-qt,$(TSAN_PASS)),$(TSAN_WATCHED_QT_SUITES),$(TSAN_SUITES)); do \
		set -- $$(awk -v t=$$t '$$1 == t { print $$3, $$4 }' test_suites.txt); \
		echo "== $$t ($(TSAN_PASS) pass)"; \
		TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(TSAN_SUPP_$(TSAN_PASS))" \
		QT_QPA_PLATFORM=offscreen VL_TEST_FILE=$$2 "./$$1" --gtest_brief=1 || exit 1; \
	done
	@$(if $(filter first,$(TSAN_PASS)),cd $(TSAN_DIR) && set -- $$(awk '$$1 == "$(TSAN_WHOLE)" { print $$3 }' test_suites.txt); \
		echo "== $(TSAN_WHOLE)"; \
		TSAN_OPTIONS="halt_on_error=0 exitcode=0 second_deadlock_stack=1 suppressions=$(TSAN_SUPP_first) log_path=$(CURDIR)/$(TSAN_DIR)/whole-program-tsan" \
		QT_QPA_PLATFORM=offscreen "./$$1" --gtest_brief=1,:)
TSAN_SUPP_first := $(CURDIR)/scripts/tsan.supp
TSAN_SUPP_watched-qt := $(CURDIR)/$(TSAN_DIR)/tsan-qt.supp

# Builds the libFuzzer targets of tests/fuzz with clang, ASan and UBSan and
# runs each for FUZZ_SECONDS; prints executions, coverage and any crash.
fuzz:
	@bash scripts/install-deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
		-DVL_SANITIZE=ON -DVL_FUZZ=ON -DVL_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@bash scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# A restless trader at the demo terminal under ASan and UBSan, one walk per
# seed (tests/walk/walk_main.cpp), WALK_JOBS walks at once: each prints its
# seed and trail on a sanitizer report, a crash or a hang; at the end the
# enabled commands no walk saw do anything, and the coverage table. Trails and
# logs: build/test/walks. SEEDS is stripped: SEEDS="$(seq 1 40)" brings one
# seed a line, and a line break inside the recipe's quotes would end it.
SEEDS ?= 1 2 3 4
ACTIONS ?= 1000
WALK_JOBS ?= 4
# WALK_SWEEP=1 after long walks: the seeds choose only what no walk in
# build/test/walks has run yet, while their menus offer any.
WALK_SWEEP ?=
walk: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVL_SANITIZE=ON -DVL_BENCH=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS) --target vl_walk
	@WALK_SWEEP=$(WALK_SWEEP) bash scripts/walk.sh $(TEST_DIR) "$(strip $(SEEDS))" $(ACTIONS) $(WALK_JOBS)

# Rewrites the committed seed corpora from the project's writers.
fuzz-seeds: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVL_SANITIZE=ON -DVL_BENCH=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS) --target vl_fuzz_seeds
	@$(TEST_DIR)/tests/fuzz/vl_fuzz_seeds tests/fuzz/corpus tests/fuzz/regressions

# The Debian package of an optimised build, made by CPack from the install
# rules (packaging/): build/package/vormlink_<version>_<arch>.deb.
PACKAGE_DIR := build/package
.PHONY: package
package: deps
	@cmake -S . -B $(PACKAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL_TESTS=OFF -DVL_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	@cmake --build $(PACKAGE_DIR) -j $(JOBS) --target package

clean:
	rm -rf build

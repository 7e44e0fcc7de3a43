#!/usr/bin/env bash
# Builds the scope acquisition benchmark (Release, into build/) and runs it
# against drivesim on a paced 115200 8N1 line.  Options go to the program:
#   scripts/bench-scope.sh [--seconds N] [--periods 10,20,50,100] [--capture] [--help]
# --capture runs each period also with the communication monitor capturing.
# It prints figures and checks nothing; CTest does not run it.
exec "$(dirname "$0")/bench.sh" bench_scope "$@"

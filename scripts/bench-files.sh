#!/usr/bin/env bash
# Builds the configuration-file benchmark (Release, into build/) and runs it:
# time and peak memory for unclosed sections, big catalogues and a refused
# 200 MB one.  It prints figures and checks nothing; CTest does not run it.
exec "$(dirname "$0")/bench.sh" bench_files "$@"

awk '
  FNR == NR {
    # CTest's own line of a failed run: "1/9 Test #1: NAME ....***Timeout  300.01 sec".
    if (match($0, /Test +#[0-9]+: [^ ]+ \.+\*\*\*/)) {
      n = $0; sub(/^.*Test +#[0-9]+: /, "", n); sub(/ .*$/, "", n)
      r = substr($0, RSTART + RLENGTH); sub(/ +[0-9.]+ sec.*$/, "", r)
      if (!(n in verdict)) verdict[n] = r
    }
    next
  }
  /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); inout = 0; first = ""; next }
  /^Output:$/ { inout = 1; next }
  /^<end of output>$/ { inout = 0; next }
  inout && first == "" && /ERROR: |SUMMARY: |runtime error|Failure|\[  FAILED  \]|Tracer caught/ { first = $0; next }
  inout { next }
  /^Test Passed\./ { if (name in failed && !(name in named)) { named[name] = 1; printf "passed only on its retry: %s (first failure: %s)\n", name, failed[name] } next }
  /^Test Fail|^Test (Timeout|Exception|Not Run)/ {
    if (!(name in failed)) failed[name] = (first != "" ? first : (name in verdict ? verdict[name] : $0))
    next
  }
' b/ctest-output.txt b/Testing/Temporary/LastTest.log 

# Sourced by the scripts that compile: prints how many compile jobs to run at once. One per core, but
# no more than the memory available now holds: a sanitized compile of the largest files takes about
# 1.5 GB, and a compiler the kernel stops for want of memory fails the whole build. JOBS overrides.
build_jobs() {
  if [[ -n "${JOBS:-}" ]]; then
    echo "$JOBS"
    return
  fi
  local cores available_kb by_memory
  cores=$(nproc)
  available_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
  by_memory=$((available_kb / 1500000))
  ((by_memory < 1)) && by_memory=1
  echo $((by_memory < cores ? by_memory : cores))
}

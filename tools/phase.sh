# Sourced by the scripts of tools/: phase "<what>" prints the "== <what>" line that starts a phase,
# with the time of day and the time since the run began (ORVANE_RUN_START, set by the first script of
# the run and passed on to the ones it calls), so a slow run can be split into its phases afterwards.
: "${ORVANE_RUN_START:=$(date +%s)}"
export ORVANE_RUN_START
phase() {
  now=$(date +%s)
  since=$((now - ORVANE_RUN_START))
  printf '== %s [%s, %d:%02d since the start]\n' "$*" "$(date +%H:%M:%S)" $((since / 60)) $((since % 60))
}

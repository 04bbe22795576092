# shellcheck shell=bash
# Sourced by the test and packaging scripts: `step NAME` prints the "== NAME" heading and
# remembers the step, and a command that fails under `set -e` says in which step it failed,
# what it ran and with what status before the script ends. Without it a script whose tools
# print nothing (Wine's, with their output on /dev/null) ends with a bare status.
step_name="preparation"
step() {
    step_name=$1
    echo "== $1"
}

step_failed() {
    local status=$1 command=$2
    # A subshell or command substitution that fails is named once, by the command around it.
    [ "$BASH_SUBSHELL" -eq 0 ] || return 0
    local why='' where=''
    [ "$status" -ne 124 ] || why=", its time limit ran out"
    [ "${FUNCNAME[1]:-main}" = main ] || where=" in ${FUNCNAME[1]}"
    echo "telikon: ${0##*/}: step \"$step_name\" failed$where: $command (status $status$why)" >&2
}
# Inherited by functions too: a failure inside one ends the script as well.
set -E
trap 'step_failed $? "$BASH_COMMAND"' ERR

# Bash completion of nkhost: commands, their options and file arguments.
_nkhost() {
    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
    case $previous in
        --station | --user | --password-file)
            COMPREPLY=($(compgen -f -- "$current"))
            return
            ;;
        --base)
            COMPREPLY=($(compgen -d -- "$current"))
            return
            ;;
        --port) return ;;
    esac
    local host_options="--station --user --base --trace --help --version"
    local words=() i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --station | --user | --base | --password-file | --file | --port) ((i++)) ;;
            -*) ;;
            *) words+=("${COMP_WORDS[i]}") ;;
        esac
    done
    local candidates
    case "${words[0]-} ${words[1]-}" in
        " ") candidates="show check menu-item recent help settings encrypt decrypt serve $host_options" ;;
        "show ") candidates="categories used-actions hidden-items menus toolbars buttons recent help --json --help" ;;
        show\ *) candidates="--json --help" ;;
        check\ *) candidates="--json --quiet --help" ;;
        menu-item\ *) candidates="--view-open --json --help" ;;
        "recent ") candidates="open pages list menu --help" ;;
        "recent list" | "recent menu") candidates="--json --help" ;;
        recent\ open | recent\ pages)
            COMPREPLY=($(compgen -f -- "$current"))
            return
            ;;
        "help ") candidates="context keyword main topic error --help" ;;
        "help main") candidates="topic search --json --open --help" ;;
        "help context" | "help keyword") candidates="--file --json --open --help" ;;
        help\ *) candidates="--json --open --help" ;;
        settings\ *) candidates="--json --help" ;;
        encrypt\ * | decrypt\ *) candidates="--password-file --help" ;;
        serve\ *) candidates="--port --edit --open --help" ;;
    esac
    COMPREPLY=($(compgen -W "$candidates" -- "$current"))
}
complete -F _nkhost nkhost

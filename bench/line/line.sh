#!/usr/bin/env bash
# An emulated line between two network namespaces: NAME-client and NAME-service (each prefixed
# tavro-line-), each with a tap device, joined through a VDE hub and a VDE wire filter that
# delays each direction by MS milliseconds (this kernel has no netem). The client's tap is on
# the hub, vde_switch runs in the client's namespace; wirefilter runs in the service's and joins
# the hub to the service's tap. The addresses are a /30 that exists inside the two namespaces
# alone: the client 10.254.40.1, the service 10.254.40.2, with static neighbour entries. The
# fake serves loopback alone, so in the service's namespace a connection to 10.254.40.2:8080 is
# sent on to 127.0.0.1:8080 by nftables (with route_localnet), in the kernel, adding nothing.
#   line.sh up NAME MS     makes the line (a line of that NAME already there is taken down first)
#   line.sh rtt NAME [N]   prints the round trip: the median time of N TCP connects (default 20)
#   line.sh down NAME      stops every process in both namespaces and the line's own, deletes
#                          the namespaces and the line's folder; safe to repeat
# The line's sockets, pid files and logs are in ${TMPDIR:-/tmp}/tavro-line-NAME. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

CLIENT_ADDRESS=10.254.40.1
SERVICE_ADDRESS=10.254.40.2

usage() {
  sed -n '/^#   line.sh/p' "$0" | sed 's/^# *//' >&2
  exit 2
}

state_of() { echo "${TMPDIR:-/tmp}/tavro-line-$1"; }

# Stops a process by its id, then its group when it leads one (wirefilter's sh and sleep).
stop_pid() { # PID
  kill -- "-$1" 2>/dev/null || kill "$1" 2>/dev/null || true
}

line_down() { # NAME
  local name=$1 state ns pid
  state=$(state_of "$name")
  for file in "$state/wirefilter.pid" "$state/switch.pid"; do
    [[ -f $file ]] && stop_pid "$(cat "$file")"
  done
  for ns in "tavro-line-$name-client" "tavro-line-$name-service"; do
    if ip netns list | grep -qw "^$ns"; then
      for pid in $(ip netns pids "$ns" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
      sleep 0.2
      for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
      ip netns delete "$ns"
    fi
  done
  rm -rf "$state"
}

# In a namespace: lo up, a persistent tap with its address, no IPv6 chatter on it.
add_tap() { # NAMESPACE ADDRESS
  ip netns exec "$1" ip link set lo up
  ip netns exec "$1" ip tuntap add dev tap0 mode tap
  ip netns exec "$1" sysctl -qw net.ipv6.conf.tap0.disable_ipv6=1
  ip netns exec "$1" ip addr add "$2/30" dev tap0
  ip netns exec "$1" ip link set tap0 up
}

mac_of() { ip netns exec "$1" cat /sys/class/net/tap0/address; }

line_up() { # NAME MS
  local name=$1 ms=$2 state client service
  [[ $ms =~ ^[0-9]+$ ]] || usage
  line_down "$name"
  state=$(state_of "$name")
  client="tavro-line-$name-client"
  service="tavro-line-$name-service"
  mkdir -p "$state"
  ip netns add "$client"
  ip netns add "$service"
  add_tap "$client" "$CLIENT_ADDRESS"
  add_tap "$service" "$SERVICE_ADDRESS"
  ip netns exec "$client" ip neigh replace "$SERVICE_ADDRESS" lladdr "$(mac_of "$service")" \
    dev tap0 nud permanent
  ip netns exec "$service" ip neigh replace "$CLIENT_ADDRESS" lladdr "$(mac_of "$client")" \
    dev tap0 nud permanent
  ip netns exec "$service" sysctl -qw net.ipv4.conf.tap0.route_localnet=1
  ip netns exec "$service" nft -f - <<NFT
table ip line {
  chain prerouting {
    type nat hook prerouting priority dstnat;
    iifname "tap0" ip daddr $SERVICE_ADDRESS tcp dport 8080 dnat to 127.0.0.1:8080
  }
}
NFT
  ip netns exec "$client" vde_switch --daemon --hub --tap tap0 --sock "$state/switch" \
    --pidfile "$state/switch.pid" </dev/null >"$state/switch.log" 2>&1
  # wirefilter takes commands on its standard input, which must stay open; setsid makes the sh
  # the leader of a group of its own, so that down stops the sh, sleep and wirefilter at once.
  local wire="wirefilter -v '$state/switch:tap://tap0' -d $ms"
  ip netns exec "$service" setsid -f sh -c \
    "echo \$\$ >'$state/wirefilter.pid'; sleep infinity | exec $wire" \
    </dev/null >"$state/wirefilter.log" 2>&1
  local waited=0
  until [[ -s $state/wirefilter.pid && -s $state/switch.pid ]] &&
    grep -q starting "$state/wirefilter.log" 2>/dev/null; do
    ((waited++ < 50)) || { echo "line.sh: the VDE line did not start" >&2; exit 1; }
    sleep 0.1
  done
  echo "line.sh: line $name up, $ms ms each way:" \
    "$client ($CLIENT_ADDRESS) to $service ($SERVICE_ADDRESS)"
}

line_rtt() { # NAME [N]
  local name=$1 count=${2:-20} listener status=0
  ip netns exec "tavro-line-$name-service" python3 "$here/rtt.py" listen "$SERVICE_ADDRESS" \
    9099 "$count" &
  listener=$!
  ip netns exec "tavro-line-$name-client" python3 "$here/rtt.py" probe "$SERVICE_ADDRESS" \
    9099 "$count" || status=$?
  wait "$listener" || status=$?
  return "$status"
}

case "${1:-}" in
  up)
    (($# == 3)) || usage
    # A line half made is taken down again.
    trap 'status=$?; ((status == 0)) || line_down "$2"' EXIT
    line_up "$2" "$3"
    ;;
  rtt) (($# == 2 || $# == 3)) || usage; line_rtt "$2" "${3:-20}" ;;
  down) (($# == 2)) || usage; line_down "$2" ;;
  *) usage ;;
esac

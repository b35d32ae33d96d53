#!/bin/sh
# Runs a test inside a network namespace of its own (unshare -rn), with one veth pair:
# veth0 10.66.0.1/24 (broadcast 10.66.0.255) and a multicast route on it. Broadcast and
# multicast sent there never reach the machine's own network. Exits 77 (skipped) where user
# namespaces or veth devices are not available.
set -eu
if ! unshare -rn true 2>/dev/null; then
    echo "network namespaces are not available here: skipped"
    exit 77
fi
exec unshare -rn sh -c '
    if ! { ip link set lo up &&
           ip link add veth0 type veth peer name veth1 &&
           ip addr add 10.66.0.1/24 broadcast 10.66.0.255 dev veth0 &&
           ip link set veth0 up &&
           ip link set veth1 up &&
           ip route add 224.0.0.0/4 dev veth0; }; then
        echo "could not set up the test network namespace: skipped"
        exit 77
    fi
    PLIVORA_TEST_NETWORK_NAMESPACE=1 exec "$0" "$@"
' "$@"

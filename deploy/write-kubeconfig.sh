#!/usr/bin/env bash
# Writes a kubeconfig file for orvasse's service account (orvasse-reader.yaml or
# orvasse-namespaced-reader.yaml here), to be copied to the monitoring host. It runs kubectl with
# your own kubeconfig: the API server and its CA come from your current context, the token from
# the Secret orvasse-token or, with --duration, from `kubectl create token`.
#
# Usage: write-kubeconfig.sh [--namespace NS] [--context NAME] [--duration DURATION] OUTPUT
#   --namespace NS      the service account's namespace (default: monitoring)
#   --context NAME      the context of your kubeconfig to use (default: the current one)
#   --duration D        a token that expires after D (for example 8760h) instead of the
#                       Secret's token, which lasts until the Secret is deleted
#
# The file is written with mode 0600; the token never appears on the terminal or on a command
# line.
set -euo pipefail

usage() {
  echo "usage: write-kubeconfig.sh [--namespace NS] [--context NAME] [--duration DURATION] OUTPUT" >&2
  exit 2
}

namespace=monitoring
duration=
kubectl_options=()
output=
while [ $# -gt 0 ]; do
  case "$1" in
    --namespace) [ $# -ge 2 ] || usage; namespace=$2; shift 2 ;;
    --context) [ $# -ge 2 ] || usage; kubectl_options+=(--context "$2"); shift 2 ;;
    --duration) [ $# -ge 2 ] || usage; duration=$2; shift 2 ;;
    -*) usage ;;
    *) [ -z "$output" ] || usage; output=$1; shift ;;
  esac
done
[ -n "$output" ] || usage

kube() { kubectl "${kubectl_options[@]}" "$@"; }

# The cluster of the current context, its CA embedded (--flatten reads a CA file).
cluster_field() {
  kube config view --minify --flatten -o "jsonpath={.clusters[0].cluster.$1}"
}
cluster=$(kube config view --minify -o 'jsonpath={.clusters[0].name}')
server=$(cluster_field server)
ca_data=$(cluster_field certificate-authority-data)
server_name=$(cluster_field tls-server-name)
insecure=$(cluster_field insecure-skip-tls-verify)
if [ -z "$server" ]; then
  echo "write-kubeconfig.sh: the current context names no API server" >&2
  exit 1
fi

if [ -n "$duration" ]; then
  token=$(kube create token orvasse --namespace "$namespace" --duration "$duration")
else
  token=$(kube get secret orvasse-token --namespace "$namespace" -o 'jsonpath={.data.token}' | base64 -d)
  if [ -z "$token" ]; then
    echo "write-kubeconfig.sh: the Secret $namespace/orvasse-token holds no token yet;" \
      "apply orvasse-reader.yaml and try again in a moment" >&2
    exit 1
  fi
fi
# Tokens are JWTs; anything else would need quoting in YAML, and is no token of this cluster.
if [[ ! $token =~ ^[A-Za-z0-9._~+/=-]+$ ]]; then
  echo "write-kubeconfig.sh: the token of $namespace/orvasse has unexpected characters" >&2
  exit 1
fi

umask 077
partial=$(mktemp "$output.XXXXXX")
trap 'rm -f "$partial"' EXIT
{
  echo "apiVersion: v1"
  echo "kind: Config"
  echo "clusters:"
  echo "  - name: \"$cluster\""
  echo "    cluster:"
  echo "      server: \"$server\""
  [ -z "$ca_data" ] || echo "      certificate-authority-data: $ca_data"
  [ -z "$server_name" ] || echo "      tls-server-name: \"$server_name\""
  [ "$insecure" != true ] || echo "      insecure-skip-tls-verify: true"
  echo "users:"
  echo "  - name: orvasse"
  echo "    user:"
  echo "      token: $token"
  echo "contexts:"
  echo "  - name: orvasse"
  echo "    context:"
  echo "      cluster: \"$cluster\""
  echo "      user: orvasse"
  echo "current-context: orvasse"
} >"$partial"
mv "$partial" "$output"
trap - EXIT
echo "wrote $output for the service account $namespace/orvasse on $server"

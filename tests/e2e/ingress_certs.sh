#!/usr/bin/env bash
# Makes test certificates with the openssl command-line tool.
#   ingress_certs.sh DIR ca NAME SUBJECT                 a CA certificate, DIR/NAME.pem and DIR/NAME.key
#   ingress_certs.sh DIR leaf NAME CA START END SANS     a server certificate signed by CA (a NAME made
#                                                        before), valid from START to END (YYYYMMDDHHMMSSZ),
#                                                        for SANS ("DNS:a.test,DNS:b.test")
#   ingress_certs.sh DIR self NAME SANS                  a self-signed server certificate
set -euo pipefail
dir=$1 kind=$2 name=$3
cd "$dir"
newkey=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)

case "$kind" in
ca)
  openssl req -x509 "${newkey[@]}" -multivalue-rdn -subj "$4" -days 3650 \
    -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$name.key" -out "$name.pem" 2>/dev/null
  ;;
leaf)
  ca=$4 start=$5 end=$6 sans=$7
  mkdir -p "db-$ca"
  [ -f "db-$ca/index.txt" ] || : >"db-$ca/index.txt"
  [ -f "db-$ca/serial" ] || echo 1000 >"db-$ca/serial"
  cat >"db-$ca/ca.cnf" <<CNF
[ca]
default_ca = test
[test]
database = db-$ca/index.txt
new_certs_dir = db-$ca
serial = db-$ca/serial
default_md = sha256
policy = anything
unique_subject = no
[anything]
commonName = supplied
CNF
  printf 'subjectAltName=%s\nbasicConstraints=CA:false\nextendedKeyUsage=serverAuth\n' "$sans" >"$name.ext"
  openssl req -new "${newkey[@]}" -subj "/CN=${name}" -keyout "$name.key" -out "$name.csr" 2>/dev/null
  openssl ca -batch -notext -config "db-$ca/ca.cnf" -cert "$ca.pem" -keyfile "$ca.key" -in "$name.csr" \
    -out "$name.pem" -startdate "$start" -enddate "$end" -extfile "$name.ext" 2>/dev/null
  ;;
self)
  openssl req -x509 "${newkey[@]}" -subj "/CN=${name}" -days 90 -addext "subjectAltName=$4" \
    -keyout "$name.key" -out "$name.pem" 2>/dev/null
  ;;
*)
  echo "unknown kind $kind" >&2
  exit 2
  ;;
esac

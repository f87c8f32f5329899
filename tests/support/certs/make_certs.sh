#!/bin/sh
# Regenerates the certificates of the local WebSocket test server. The files
# are committed, so the tests never need openssl; run this only to replace them.
#   test_ca.pem            the CA the tests trust
#   server_127.0.0.1.*     server certificate for 127.0.0.1 (IP SAN), signed by test_ca
#   server_wrong_host.*    server certificate for wrong.example only, signed by test_ca
#   untrusted_ca.pem       a CA the tests never trust
#   server_untrusted.*     server certificate for 127.0.0.1, signed by untrusted_ca
set -eu
cd "$(dirname "$0")"
DAYS=36500
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

new_key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1"; }

make_ca() {  # name, common name
    new_key "$work/$1.key"
    openssl req -x509 -new -key "$work/$1.key" -sha256 -days "$DAYS" \
        -subj "/CN=$2" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" -out "$1.pem"
}

make_server() {  # name, subjectAltName, signing CA
    new_key "$1.key"
    openssl req -new -key "$1.key" -subj "/CN=monitor test server" -out "$work/$1.csr"
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$2" \
        > "$work/$1.ext"
    openssl x509 -req -in "$work/$1.csr" -CA "$3.pem" -CAkey "$work/$3.key" \
        -CAcreateserial -CAserial "$work/$3.srl" -sha256 -days "$DAYS" \
        -extfile "$work/$1.ext" -out "$1.pem"
}

make_ca test_ca "monitor test CA"
make_ca untrusted_ca "monitor untrusted CA"
make_server server_127.0.0.1 "IP:127.0.0.1" test_ca
make_server server_wrong_host "DNS:wrong.example" test_ca
make_server server_untrusted "IP:127.0.0.1" untrusted_ca

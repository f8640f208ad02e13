#!/bin/sh
# Makes the overrides download's test credentials in $1: a test anchor (ca.der) with a server
# certificate for 127.0.0.1, a client identity (client.p12, pass phrase "test-pass"), a server
# certificate for another host, and a server certificate from an unrelated authority.
set -eu
out="$1"
mkdir -p "$out"
cd "$out"
days=3650
ossl() { openssl "$@" 2>/dev/null; }
ca() { # name subject
  ossl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days $days -subj "/CN=$2" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
}
leaf() { # name issuer subject extensions
  ossl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$3"
  printf '%s\n' "$4" > "$1.ext"
  ossl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -out "$1.pem" -days $days -extfile "$1.ext"
}
ca anchor "Kova Test Anchor"
ca rogue "Rogue Authority"
openssl x509 -in anchor.pem -outform DER -out anchor.der
leaf server anchor "127.0.0.1" "subjectAltName=IP:127.0.0.1,DNS:localhost
extendedKeyUsage=serverAuth"
leaf otherhost anchor "content.example" "subjectAltName=DNS:content.example
extendedKeyUsage=serverAuth"
leaf rogueserver rogue "127.0.0.1" "subjectAltName=IP:127.0.0.1
extendedKeyUsage=serverAuth"
leaf client anchor "Kova Test Client" "extendedKeyUsage=clientAuth"
openssl pkcs12 -export -inkey client.key -in client.pem -out client.p12 -passout pass:test-pass
touch stamp

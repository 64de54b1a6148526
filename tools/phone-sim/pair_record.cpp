/*
 * Makes throw-away pairing material with OpenSSL: three RSA 2048 keys, a self-signed CA root, and
 * host and device certificates signed by the root key. Everything is stored as PEM text in a
 * PairRecord. unique_ptr aliases with small deleter structs own the OpenSSL objects, so a throw
 * from fail part-way through releases what was already made. generatePairRecord makes a record,
 * sharedPairRecord caches one per process, and PairRecord::plist serialises the record to XML.
 * Every failure throws std::runtime_error prefixed "pair record: ".
 */
#include "tools/phone-sim/pair_record.h"

#include <openssl/bio.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "tools/phone-sim/plist_util.h"

namespace gridloom::sim {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("pair record: ") + what); }

Key newKey() {
  Key key(EVP_RSA_gen(2048));
  if (!key) fail("RSA key generation failed");
  return key;
}

std::string bioText(BIO* bio) {
  char* data = nullptr;
  // The pointer stays owned by the BIO, so the text is copied before the Bio wrapper frees it.
  long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

std::string certPEM(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || !PEM_write_bio_X509(bio.get(), cert)) fail("certificate encoding failed");
  return bioText(bio.get());
}

// "RSA PRIVATE KEY", the form pair records carry.
std::string privateKeyPEM(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  // No cipher or passphrase is given, so the key is written unencrypted.
  if (!bio || !PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)) {
    fail("private key encoding failed");
  }
  return bioText(bio.get());
}

// "RSA PUBLIC KEY" (PKCS #1), the form lockdown reports.
std::string publicKeyPEM(EVP_PKEY* key) {
  OSSL_ENCODER_CTX* ctx =
      OSSL_ENCODER_CTX_new_for_pkey(key, EVP_PKEY_PUBLIC_KEY, "PEM", "type-specific", nullptr);
  if (!ctx) fail("public key encoder unavailable");
  unsigned char* data = nullptr;
  size_t length = 0;
  int ok = OSSL_ENCODER_to_data(ctx, &data, &length);
  // The encoder context is freed before the result is checked, so it is released on failure too.
  OSSL_ENCODER_CTX_free(ctx);
  if (!ok || !data) fail("public key encoding failed");
  std::string text(reinterpret_cast<char*>(data), length);
  OPENSSL_free(data);
  return text;
}

// Both issuer and subject are set on the context, so "hash" can compute the subject key identifier
// from the certificate's public key. The public key must therefore be set before this is called.
// nodb means values cannot refer to config sections.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) fail("certificate extension failed");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `key`, signed by `issuerKey` (self-signed when issuer is null).
Cert makeCert(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, const char* commonName, bool ca, long serial) {
  Cert cert(X509_new());
  if (!cert) fail("certificate allocation failed");
  // Version fields are zero-based, so 2 means X.509 v3, which is needed to carry extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from one day back to ten years ahead (10*365*24*3600 = 315,360,000 seconds). The
  // backdating lets a client whose clock is slightly behind still accept the certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // When self-signed, the issuer name is the certificate's own subject, and the certificate acts
  // as its own issuer for the extensions.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509* issuerCert = issuer ? issuer : cert.get();
  addExtension(cert.get(), issuerCert, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  addExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
  if (ca) addExtension(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  else addExtension(cert.get(), issuerCert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
  // Signed last, so the signature covers all extensions added above.
  if (!X509_sign(cert.get(), issuerKey, EVP_sha256())) fail("certificate signing failed");
  return cert;
}

}  // namespace

std::string randomUUID() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) fail("no random bytes");
  // Sets the version-4 random UUID bits. For example, b[6]=0xFF becomes 0x4F and b[8]=0xFF becomes
  // 0xBF.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  // 37 bytes hold 32 hex digits, 4 dashes and the terminating NUL.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

PairRecord generatePairRecord() {
  // Key generation is most of the cost; the three keys are made side by side.
  Key rootKey, hostKey, deviceKey;
  {
    // Two keys are made on other threads while the root key is made here. get() rethrows any
    // failure from a task. If newKey throws here, the future destructors wait for the tasks to
    // finish.
    auto host = std::async(std::launch::async, newKey);
    auto device = std::async(std::launch::async, newKey);
    rootKey = newKey();
    hostKey = host.get();
    deviceKey = device.get();
  }
  // Serials 1, 2 and 3 keep the certificates distinct; host and device are both signed with the
  // root key.
  Cert root = makeCert(rootKey.get(), nullptr, rootKey.get(), "Gridloom Simulated Root", true, 1);
  Cert host = makeCert(hostKey.get(), root.get(), rootKey.get(), "Gridloom Simulated Host", false, 2);
  Cert device = makeCert(deviceKey.get(), root.get(), rootKey.get(), "Gridloom Simulated Device", false, 3);
  PairRecord record;
  record.hostID = randomUUID();
  record.systemBUID = randomUUID();
  record.rootCertificate = certPEM(root.get());
  record.rootPrivateKey = privateKeyPEM(rootKey.get());
  record.hostCertificate = certPEM(host.get());
  record.hostPrivateKey = privateKeyPEM(hostKey.get());
  record.deviceCertificate = certPEM(device.get());
  record.devicePrivateKey = privateKeyPEM(deviceKey.get());
  record.devicePublicKey = publicKeyPEM(deviceKey.get());
  return record;
}

const PairRecord& sharedPairRecord() {
  // Initialised once even under concurrent first calls. If generation throws, the next call tries
  // again.
  static const PairRecord record = generatePairRecord();
  return record;
}

// Includes the host and root private keys, but only the device certificate and not the device
// private key.
Bytes PairRecord::plist() const {
  Plist dict(plist_new_dict());
  plist_dict_set_item(dict.get(), "HostID", newString(hostID));
  plist_dict_set_item(dict.get(), "SystemBUID", newString(systemBUID));
  plist_dict_set_item(dict.get(), "HostCertificate", newData(hostCertificate));
  plist_dict_set_item(dict.get(), "HostPrivateKey", newData(hostPrivateKey));
  plist_dict_set_item(dict.get(), "RootCertificate", newData(rootCertificate));
  plist_dict_set_item(dict.get(), "RootPrivateKey", newData(rootPrivateKey));
  plist_dict_set_item(dict.get(), "DeviceCertificate", newData(deviceCertificate));
  plist_dict_set_item(dict.get(), "WiFiMACAddress", newString("02:00:00:5e:10:01"));
  std::string xml = toXML(dict.get());
  return Bytes(xml.begin(), xml.end());
}

}  // namespace gridloom::sim

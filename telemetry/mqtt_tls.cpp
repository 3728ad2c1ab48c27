#include "mqtt_tls.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace tq735 {

namespace {

struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct CertificateFree {
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, CertificateFree>;

struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// An encrypted key is refused instead of asking for a pass phrase on the
// terminal of a watch that may run unattended.
int NoPassphrase(char *, int, int, void *)
{
    return 0;
}

// The file opened for reading, or why it cannot be.
File Opened(const std::string &path, std::string &why)
{
    errno = 0;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        why = std::strerror(errno);
    return file;
}

Error Refused(const char *what, const std::string &path, const std::string &why)
{
    return Error{std::string("cannot use the ") + what + " " + path + ": " + why};
}

// The certificates of a PEM file, the first one kept; how many there were.
int ReadCertificates(FILE *file, Certificate &first)
{
    int count = 0;
    // Reads until PEM_read_X509 returns null. Only the first certificate is kept; later ones are
    // freed at once, and the count alone tells whether any was found.
    while (X509 *read = PEM_read_X509(file, nullptr, NoPassphrase, nullptr)) {
        if (count++ == 0)
            first.reset(read);
        else
            X509_free(read);
    }
    ERR_clear_error(); // the end of the file reads as an error
    return count;
}

Result<void> CaFileUsable(const std::string &path)
{
    std::string why;
    const File file = Opened(path, why);
    if (!file)
        return Refused("CA file", path, why);
    Certificate first;
    if (ReadCertificates(file.get(), first) == 0)
        return Refused("CA file", path, "it holds no PEM certificate");
    return {};
}

Result<void> ClientFilesUsable(const std::string &cert_path, const std::string &key_path)
{
    std::string why;
    const File cert_file = Opened(cert_path, why);
    if (!cert_file)
        return Refused("client certificate", cert_path, why);
    Certificate certificate;
    if (ReadCertificates(cert_file.get(), certificate) == 0)
        return Refused("client certificate", cert_path, "it holds no PEM certificate");

    // Opened writes why only on failure, so here it holds the key file's reason.
    const File key_file = Opened(key_path, why);
    if (!key_file)
        return Refused("client key", key_path, why);
    const Key key(PEM_read_PrivateKey(key_file.get(), nullptr, NoPassphrase, nullptr));
    // The error queue is cleared whether or not the key was read, so a failed read leaves no entry
    // behind for later OpenSSL calls.
    ERR_clear_error();
    if (!key)
        return Refused("client key", key_path, "it holds no unencrypted PEM private key");
    // X509_check_private_key returns 1 only when the key matches the certificate's public key.
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
        ERR_clear_error();
        return Refused("client key", key_path, "it is not the key of " + cert_path);
    }
    return {};
}

} // namespace

Result<void> TlsFilesUsable(const MqttSettings &settings)
{
    if (!settings.ca_file.empty()) {
        if (const Result<void> usable = CaFileUsable(settings.ca_file); !usable)
            return usable;
    }
    // The key path is checked only together with a certificate; with no certificate set, key_file
    // is not looked at.
    if (!settings.cert_file.empty())
        return ClientFilesUsable(settings.cert_file, settings.key_file);
    return {};
}

} // namespace tq735

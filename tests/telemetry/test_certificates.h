// A CA of the test's own and the certificates it signs, made with openssl:
// the broker's for 127.0.0.1 and localhost, one for another host name, a
// client's (its key also under a pass phrase), and a second CA that signed
// none of them.
#ifndef TQ735_TESTS_TELEMETRY_TEST_CERTIFICATES_H
#define TQ735_TESTS_TELEMETRY_TEST_CERTIFICATES_H

#include <string>

#include "temporary_files.h"

namespace tq735test {

class TestCertificates {
public:
    TestCertificates();

    // Whether every file was made.
    bool Made() const { return made_; }
    // NAME.pem with NAME.key beside it: ca, other-ca, server, misnamed, client;
    // and the key client-locked, the client's under a pass phrase.
    std::string Cert(const std::string &name) const { return dir_.Path(name + ".pem"); }
    std::string Key(const std::string &name) const { return dir_.Path(name + ".key"); }

private:
    bool SelfSigned(const std::string &name);
    bool Signed(const std::string &name, const std::string &alt_names);

    ScratchDir dir_;
    bool made_ = false;
};

} // namespace tq735test

#endif

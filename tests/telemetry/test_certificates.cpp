/*
 * Builds the test certificates by running the openssl binary at OPENSSL_PATH, writing every key,
 * certificate, request and extension file into the scratch directory. The commands are chained
 * with &&, so the first one that fails stops the rest and leaves Made false. Each certificate is
 * valid for two days.
 */
#include "test_certificates.h"

#include <fstream>
#include <vector>

#include "child_process.h"

namespace tq735test {

namespace {

bool Openssl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), OPENSSL_PATH);
    return Run(arguments, std::nullopt).exit_code == 0;
}

} // namespace

TestCertificates::TestCertificates()
{
    // The order matters: "ca" must exist before Signed runs, because Signed reads its certificate
    // and key.
    made_ = SelfSigned("ca") && SelfSigned("other-ca") &&
            Signed("server", "IP:127.0.0.1,DNS:localhost") &&
            Signed("misnamed", "DNS:board.invalid") && Signed("client", "DNS:tq735-client") &&
            Openssl({"pkey", "-in", Key("client"), "-aes256", "-passout", "pass:locked-735", "-out",
                     Key("client-locked")});
}

bool TestCertificates::SelfSigned(const std::string &name)
{
    return Openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=tq735 test " + name, "-keyout", Key(name), "-out", Cert(name)});
}

bool TestCertificates::Signed(const std::string &name, const std::string &alt_names)
{
    const std::string request = dir_.Path(name + ".csr"), extensions = dir_.Path(name + ".ext");
    // The temporary stream is flushed and closed at the end of this statement, before openssl
    // reads the file.
    std::ofstream(extensions) << "subjectAltName=" << alt_names << "\n";
    return Openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name, "-keyout",
                    Key(name), "-out", request}) &&
           Openssl({"x509", "-req", "-in", request, "-CA", Cert("ca"), "-CAkey", Key("ca"),
                    "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", Cert(name)});
}

} // namespace tq735test

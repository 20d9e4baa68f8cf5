// Throwaway certificates made at test time with the openssl command, in a
// folder the test owns:
// - a trusted CA, written as "cacert.pem", "newcert.pem" and "LANcert.pem";
// - a server certificate for localhost and 127.0.0.1 signed by that CA;
// - a certificate for another host name, signed by the same CA;
// - a second CA nobody trusts, with its own localhost server certificate.
#pragma once

#include <string>

namespace testsupport {

struct CertKey {
    std::string cert;  // PEM certificate file
    std::string key;   // PEM private key file
};

class TestCertificates {
public:
    // Makes everything in `folder`; throws std::runtime_error when openssl fails.
    explicit TestCertificates(const std::string& folder);

    const std::string& folder() const { return folder_; }

    std::string trustedCa;  // the trusted CA's certificate
    CertKey server;         // localhost / 127.0.0.1, signed by the trusted CA
    CertKey otherHost;      // "other.invalid", signed by the trusted CA
    CertKey untrusted;      // localhost / 127.0.0.1, signed by the other CA

private:
    void run(const std::string& command) const;
    CertKey makeCa(const std::string& name, const std::string& subject) const;
    CertKey makeSigned(const std::string& name, const std::string& host, const std::string& san,
                       const CertKey& ca) const;

    std::string folder_;
    mutable int serial_ = 1;  // distinct serials under one CA
};

// One set made on first use in a folder of its own, removed when the test
// program ends.
const TestCertificates& Certificates();

// Makes that folder the working directory, where the relay looks up its
// trusted certificates by bare name ("cacert.pem").
void WorkInCertificatesFolder();

}  // namespace testsupport

/*
 * Builds throwaway certificates by running the openssl command through the shell, with each key,
 * certificate, request and extension file written into one folder. The constructor makes the
 * trusted CA first, because the certificates signed after it need its key, and then a second CA
 * with its own localhost certificate. makeSigned writes an extension file, makes a key and
 * request, and signs the request with a serial taken from a counter shared across calls.
 * Certificates() makes one set on first use.
 */
#include "tests/support/certs.hpp"

#include "tests/support/temp_dir.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {

// Elliptic-curve keys: quick to make, so every test run can have fresh ones.
const std::string newKey = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

// Single quotes keep a path with spaces as one shell word.
std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

}  // namespace

TestCertificates::TestCertificates(const std::string& folder) : folder_(folder)
{
    const CertKey ca = makeCa("ca", "/CN=Veltrop Test CA");
    trustedCa = ca.cert;
    server = makeSigned("server", "localhost", "DNS:localhost,IP:127.0.0.1", ca);
    otherHost = makeSigned("other", "other.invalid", "DNS:other.invalid", ca);
    const CertKey rogue = makeCa("rogue-ca", "/CN=Untrusted Test CA");
    untrusted = makeSigned("untrusted", "localhost", "DNS:localhost,IP:127.0.0.1", rogue);

    namespace fs = std::filesystem;
    for (const char* name : {"cacert.pem", "newcert.pem", "LANcert.pem"})
        fs::copy_file(trustedCa, folder_ + "/" + name, fs::copy_options::overwrite_existing);
}

void TestCertificates::run(const std::string& command) const
{
    // The log is truncated on each call, so after a throw it holds only the failing command's
    // output.
    const std::string full = "openssl " + command + " >" + Quote(folder_ + "/openssl.log") + " 2>&1";
    if (std::system(full.c_str()) != 0)
        throw std::runtime_error("openssl failed: " + command);
}

CertKey TestCertificates::makeCa(const std::string& name, const std::string& subject) const
{
    const CertKey ca{folder_ + "/" + name + ".pem", folder_ + "/" + name + ".key"};
    // CA:TRUE with keyCertSign lets this certificate sign the ones makeSigned makes.
    run("req -x509" + newKey + " -days 2 -subj " + Quote(subject) + " -keyout " + Quote(ca.key) +
        " -out " + Quote(ca.cert) +
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    return ca;
}

CertKey TestCertificates::makeSigned(const std::string& name, const std::string& host,
                                     const std::string& san, const CertKey& ca) const
{
    const CertKey result{folder_ + "/" + name + ".pem", folder_ + "/" + name + ".key"};
    const std::string request = folder_ + "/" + name + ".csr";
    const std::string extensions = folder_ + "/" + name + ".ext";
    std::ofstream(extensions) << "basicConstraints=CA:FALSE\n"
                              << "keyUsage=digitalSignature,keyEncipherment\n"
                              << "extendedKeyUsage=serverAuth\n"
                              << "subjectAltName=" << san << "\n";
    run("req -new" + newKey + " -subj " + Quote("/CN=" + host) + " -keyout " + Quote(result.key) +
        " -out " + Quote(request));
    // serial_ starts at 1 and is incremented before use: server gets 2, otherHost 3, untrusted 4.
    run("x509 -req -days 2 -in " + Quote(request) + " -CA " + Quote(ca.cert) + " -CAkey " +
        Quote(ca.key) + " -set_serial " + std::to_string(++serial_) + " -extfile " +
        Quote(extensions) + " -out " + Quote(result.cert));
    return result;
}

const TestCertificates& Certificates()
{
    // The folder is built before the set and outlives it, so its files stay in place for as long
    // as the set is in use.
    static const TempDir folder;
    static const TestCertificates made(folder.path());
    return made;
}

void WorkInCertificatesFolder()
{
    std::filesystem::current_path(Certificates().folder());
}

}  // namespace testsupport

#include "tests/net/client_fixture.hpp"

#include <filesystem>
#include <stdexcept>

#include "tests/support/temp_dir.hpp"
#include "tests/support/wait.hpp"

namespace nettest {

const testsupport::TestCertificates& Certs()
{
    static testsupport::TempDir folder;
    static const testsupport::TestCertificates certs = [] {
        testsupport::TestCertificates made(folder.path());
        std::filesystem::current_path(folder.path());
        return made;
    }();
    return certs;
}

RecordingOwner::RecordingOwner(unsigned short port, std::string cert, std::string hostName)
{
    host = std::move(hostName);
    this->port = std::to_string(port);
    certFile = std::move(cert);
}

void RecordingOwner::PostToWindow(const std::string& text)
{
    if (text.size() > 65535)
        throw std::length_error("message too long for the queue");
    std::lock_guard<std::mutex> lock(mutex_);
    texts_.push_back(text);
}

std::vector<std::string> RecordingOwner::texts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
}

std::unique_ptr<tools::TlsPeer> StartPeer(const testsupport::CertKey& identity, bool handshake)
{
    tools::TlsPeerConfig config;
    config.certFile = identity.cert;
    config.keyFile = identity.key;
    config.handshake = handshake;
    return std::make_unique<tools::TlsPeer>(config);
}

bool PollForTexts(SSLclient& client, const RecordingOwner& owner, std::size_t count)
{
    return testsupport::WaitUntil([&] {
        client.poll(false);
        return owner.texts().size() >= count;
    });
}

}  // namespace nettest

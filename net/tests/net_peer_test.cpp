// Two processes of the headless network peer on loopback: one runs the
// "host" start, the other "connect"; they play 100 segments of map 46 in
// lock-step and their replay files hold the same records. Then a client is
// killed mid-game: the host reports that the player left and plays on.
// (Loss and reordering are tested in one process over the in-memory network:
// this machine offers no netem.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace NNetPeerTest
{
namespace
{
namespace fs = std::filesystem;

const std::string PEER = std::string(ENGINE_BINARY_DIR) + "/bin/net_peer";
const std::string DATA = std::string(ENGINE_BINARY_DIR) + "/data";

std::string ReadFile(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A process started in its own folder (the game folder's "bin"), its output in a file.
struct SPeerProcess
{
	pid_t pid = -1;
	fs::path output;
	int status = -1;

	SPeerProcess(const fs::path &gameFolder, const std::vector<std::string> &args)
	{
		fs::create_directories(gameFolder / "bin");
		output = gameFolder / "output.txt";
		pid = fork();
		if (pid == 0)
		{
			if (chdir((gameFolder / "bin").c_str()) != 0)
				_exit(126);
			const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			dup2(fd, 1);
			dup2(fd, 2);
			std::vector<char *> argv;
			argv.push_back(const_cast<char *>(PEER.c_str()));
			for (const std::string &arg : args)
				argv.push_back(const_cast<char *>(arg.c_str()));
			argv.push_back(nullptr);
			execv(PEER.c_str(), argv.data());
			_exit(127);
		}
	}
	~SPeerProcess()
	{
		if (pid > 0 && status < 0)
		{
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
		}
	}
	std::string Output() const { return ReadFile(output); }
	// Waits until the output holds the text (or the process ended, or the time passed).
	bool WaitForOutput(const std::string &text, int seconds)
	{
		for (int i = 0; i < seconds * 20; ++i)
		{
			if (Output().find(text) != std::string::npos)
				return true;
			if (HasEnded())
				return Output().find(text) != std::string::npos;
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		return false;
	}
	bool HasEnded()
	{
		if (status >= 0)
			return true;
		return waitpid(pid, &status, WNOHANG) == pid;
	}
	// The exit code, or -1 when it did not end in time (it is killed then).
	int Wait(int seconds)
	{
		for (int i = 0; i < seconds * 20 && !HasEnded(); ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		if (!HasEnded())
			return -1;
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
	void Kill()
	{
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
	}
};

int PortIn(const std::string &output)
{
	const std::string key = "listening on port ";
	const size_t at = output.find(key);
	return at == std::string::npos ? 0 : std::atoi(output.c_str() + at + key.size());
}

// The records of a replay file from record 2 (the start parameters) on.
std::vector<std::string> Records(const std::string &file)
{
	std::vector<std::string> records;
	size_t at = 0;
	while (at + 4 <= file.size())
	{
		const uint32_t length = uint32_t(uint8_t(file[at])) | uint32_t(uint8_t(file[at + 1])) << 8 |
			uint32_t(uint8_t(file[at + 2])) << 16 | uint32_t(uint8_t(file[at + 3])) << 24;
		if (at + 4 + length > file.size())
			break;
		records.push_back(file.substr(at + 4, length));
		at += 4 + length;
	}
	if (!records.empty())
		records.erase(records.begin());
	return records;
}

class CTwoProcesses : public ::testing::Test
{
protected:
	fs::path root;

	void SetUp() override
	{
		if (!fs::exists(DATA + "/demo.gdb") || !fs::exists(PEER))
			GTEST_SKIP() << "the demo database or the peer tool is not built";
		char pattern[] = "/tmp/net_peer_test_XXXXXX";
		root = mkdtemp(pattern);
	}
	void TearDown() override
	{
		std::error_code ignored;
		if (!root.empty())
			fs::remove_all(root, ignored);
	}
	std::unique_ptr<SPeerProcess> StartHost(const std::vector<std::string> &options, int *port)
	{
		std::vector<std::string> args = {"--data", DATA};
		args.insert(args.end(), options.begin(), options.end());
		args.insert(args.end(), {"host", "--port", "0", "46", "3"});
		auto host = std::make_unique<SPeerProcess>(root / "host", args);
		EXPECT_TRUE(host->WaitForOutput("listening on port ", 60)) << host->Output();
		*port = PortIn(host->Output());
		return host;
	}
	std::unique_ptr<SPeerProcess> StartClient(const std::vector<std::string> &options, int port)
	{
		std::vector<std::string> args = {"--data", DATA};
		args.insert(args.end(), options.begin(), options.end());
		args.insert(args.end(), {"connect", "127.0.0.1:" + std::to_string(port)});
		return std::make_unique<SPeerProcess>(root / "client", args);
	}
};

TEST_F(CTwoProcesses, HostAndClientPlayAHundredSegmentsInLockStepWithEqualRecords)
{
	int port = 0;
	std::unique_ptr<SPeerProcess> host = StartHost({"--segments", "100"}, &port);
	ASSERT_GT(port, 0);
	std::unique_ptr<SPeerProcess> client = StartClient({"--segments", "100"}, port);
	EXPECT_EQ(host->Wait(600), 0) << host->Output();
	EXPECT_EQ(client->Wait(120), 0) << client->Output();
	for (SPeerProcess *peer : {host.get(), client.get()})
	{
		const std::string output = peer->Output();
		EXPECT_NE(output.find("done segments "), std::string::npos) << output;
		EXPECT_NE(output.find(" divergences 0 "), std::string::npos) << output;
		EXPECT_EQ(output.find("network game diverged"), std::string::npos) << output;
	}
	EXPECT_NE(host->Output().find("player 1 of 2"), std::string::npos);
	EXPECT_NE(client->Output().find("player 2 of 2"), std::string::npos);
	const std::vector<std::string> hostRecords = Records(ReadFile(root / "host" / "Profiles" / "current.replay"));
	const std::vector<std::string> clientRecords = Records(ReadFile(root / "client" / "Profiles" / "current.replay"));
	ASSERT_GE(hostRecords.size(), 101u);
	ASSERT_GE(clientRecords.size(), 101u);
	for (size_t i = 0; i <= 100; ++i)
		ASSERT_EQ(hostRecords[i], clientRecords[i]) << "record " << i + 2;
}

TEST_F(CTwoProcesses, AKilledClientIsReportedAndTheHostPlaysOn)
{
	int port = 0;
	std::unique_ptr<SPeerProcess> host = StartHost({"--segments", "80", "--timeout", "3", "--linger", "0"}, &port);
	ASSERT_GT(port, 0);
	std::unique_ptr<SPeerProcess> client = StartClient({"--segments", "100000"}, port);
	ASSERT_TRUE(client->WaitForOutput("segments 30\n", 300)) << client->Output();
	client->Kill();
	EXPECT_EQ(host->Wait(300), 0) << host->Output();
	const std::string output = host->Output();
	EXPECT_NE(output.find("player 2 (client 1) left the game"), std::string::npos) << output;
	EXPECT_NE(output.find("done segments "), std::string::npos) << output;
}
} // namespace
} // namespace NNetPeerTest

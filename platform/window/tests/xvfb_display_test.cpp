// The display number read from a server started with "-displayfd": the
// reader keeps the pipe open until the whole line came, as Xvfb writes it in
// two writes and quits when the second one cannot be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/window/tests/xvfb_display.h"

namespace
{
// A stand-in for the server: writes `texts` one after the other with a
// pause between them, and exits with 0 only when every write succeeded.
pid_t WriteApart(int fd, std::initializer_list<const char *> texts)
{
	const pid_t child = fork();
	if (child == 0)
	{
		signal(SIGPIPE, SIG_IGN);
		for (const char *written : texts)
		{
			usleep(50 * 1000);
			const std::string text = written;
			if (write(fd, text.data(), text.size()) != ssize_t(text.size()))
				_exit(1);
		}
		_exit(0);
	}
	return child;
}

TEST(XvfbDisplay, WaitsForTheNewlineWrittenApartFromTheNumber)
{
	struct SCase
	{
		std::initializer_list<const char *> texts;
		const char *display;
	};
	const SCase cases[] = {
		{{"42", "\n"}, ":42"},
		{{"1", "07\n"}, ":107"},
		{{"7\n"}, ":7"},
		{{"42"}, ""},  // the server ended before the line was whole
		{{}, ""},
	};
	for (const SCase &c : cases)
	{
		int fds[2];
		ASSERT_EQ(0, pipe(fds));
		const pid_t writer = WriteApart(fds[1], c.texts);
		close(fds[1]);
		EXPECT_EQ(c.display, NPlatform::ReadXvfbDisplay(fds[0]));
		int status = 0;
		ASSERT_EQ(writer, waitpid(writer, &status, 0));
		// Every text reached the pipe: the reader did not close it early.
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.display;
	}
}
} // namespace

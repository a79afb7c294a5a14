#pragma once
// Starting a virtual X display (Xvfb) for a test, on a display it chooses
// itself and reports through a pipe ("-displayfd").
#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

namespace NPlatform
{
// ":N", or empty when the server ended first; closes `fd`. The server writes
// the number and its newline in two writes and quits when the second one
// fails, so the pipe stays open until the newline came: a reader that closed
// it after the number alone (a loaded machine wakes the reader in between)
// lost the display it had just been told about.
inline std::string ReadXvfbDisplay(int fd)
{
	std::string number;
	char c = 0;
	for (;;)
	{
		const ssize_t length = read(fd, &c, 1);
		if (length < 0 && errno == EINTR)
			continue;
		if (length <= 0 || c == '\n')
			break;
		number += c;
	}
	close(fd);
	return c == '\n' && !number.empty() ? ":" + number : std::string();
}

// Starts Xvfb with one screen of `screen` ("1024x768x24", say): the display
// (":N"), empty when no server came up. *server gets the server's pid (0
// when none could start), for the caller to stop and reap.
inline std::string StartXvfb(const char *screen, pid_t *server)
{
	*server = 0;
	int fds[2];
	if (pipe(fds) != 0)
		return {};
	const pid_t pid = fork();
	if (pid == 0)
	{
		close(fds[0]);
		const std::string fd = std::to_string(fds[1]);
		execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
			static_cast<char *>(nullptr));
		_exit(127);
	}
	close(fds[1]);
	if (pid < 0)
	{
		close(fds[0]);
		return {};
	}
	*server = pid;
	return ReadXvfbDisplay(fds[0]);
}
} // namespace NPlatform

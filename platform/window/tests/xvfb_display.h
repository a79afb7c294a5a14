#pragma once
// The display an Xvfb started with "-displayfd FD" chose, read from the read
// end of that pipe.
#include <errno.h>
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
} // namespace NPlatform

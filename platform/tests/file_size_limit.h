#pragma once
// A disk that fills up part-way through a write, for tests: while an object
// of this class lives, no file of this process grows past the given size;
// a write that would is cut short and then fails with EFBIG, as one on a full
// disk fails with ENOSPC. The signal the limit raises is ignored meanwhile.
#include <sys/resource.h>

#include <csignal>

class CFileSizeLimit
{
	rlimit previous{};
	void (*previousHandler)(int) = SIG_DFL;

public:
	explicit CFileSizeLimit(rlim_t bytes)
	{
		previousHandler = std::signal(SIGXFSZ, SIG_IGN);
		getrlimit(RLIMIT_FSIZE, &previous);
		rlimit limit = previous;
		limit.rlim_cur = bytes;
		setrlimit(RLIMIT_FSIZE, &limit);
	}
	~CFileSizeLimit()
	{
		setrlimit(RLIMIT_FSIZE, &previous);
		std::signal(SIGXFSZ, previousHandler);
	}
	CFileSizeLimit(const CFileSizeLimit &) = delete;
	CFileSizeLimit &operator=(const CFileSizeLimit &) = delete;
};

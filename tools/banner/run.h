// SPDX-License-Identifier: MIT
// One run of borvante-banner once its command line is read: the font and the drawing
// characters found, then every text drawn to standard output.
//
// Errors, in this tool and in borvante-fnt alike: a command's work gives its exit status
// (0 done, 1 failed, 2 bad usage) and appends what it tells to `err`, a line each as
// ErrLine makes them; main writes `err` to standard error. The parts below it return
// what failed (a Parsed with its error, an empty optional) and never write. Out of memory
// and any other exception end the run in main, with status 1 and a line of their own.
#pragma once

#include <string>

#include "platform/process/runenv.h"
#include "tools/banner/messages.h"
#include "tools/banner/options.h"

namespace bannertool {

// The exit status: 0, or 1 with the reason in `err` (lines as ErrLine makes them). A reader
// that went away (a closed pipe) ends the run quietly, with 0. `run` tells whose data
// directory is searched.
int Run(const Options& options, Lang lang, const platform::RunEnv& run, int inFd, int outFd, std::string& err);

// The columns of the terminal on `fd`; 80 when it is no terminal or does not say.
int DefaultWidth(int fd);

// -t: the columns of the terminal on `outFd`, standard error, standard input or
// /dev/tty, the first that says; 80 without one.
int TerminalWidth(int outFd);

// The width the banners are cut and placed in: -w, -t, else DefaultWidth.
int OutputWidth(const Options& options, int outFd);

// -x resolved: the side the direction writes from.
Justify JustifyFor(const Options& options);

// The blank columns before a banner `drawn` columns wide placed in `width` columns.
size_t LeftMargin(Justify justify, int width, size_t drawn);

}  // namespace bannertool

/*
 * Gives each Step a fixed lower-case word, for tests and logs to name the step that failed. The
 * switch names every enumerator, so a value outside them, such as one cast from an integer, falls
 * through to "?".
 */
#include "base/Result.h"

const char* NameOf(Step step) {
    switch (step) {
    case Step::None:
        return "none";
    case Step::Open:
        return "open";
    case Step::Create:
        return "create";
    case Step::Read:
        return "read";
    case Step::Seek:
        return "seek";
    case Step::Write:
        return "write";
    case Step::Flush:
        return "flush";
    case Step::Close:
        return "close";
    case Step::Rename:
        return "rename";
    case Step::Link:
        return "link";
    case Step::Copy:
        return "copy";
    case Step::Remove:
        return "remove";
    case Step::Lock:
        return "lock";
    case Step::List:
        return "list";
    case Step::Check:
        return "check";
    case Step::Stop:
        return "stop";
    }
    return "?";
}

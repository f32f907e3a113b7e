#pragma once

#include <utility>

#include <wx/string.h>

// The step of a run that touches the disk, named so that a failure can say which one it was.
enum class Step {
    None, // nothing failed
    Open,
    Create,
    Read,
    Seek,
    Write,
    Flush,
    Close,
    Rename,
    Link,
    Copy,
    Remove,
    Lock,
    List,
    Check, // the files' contents, not a system call: counts that disagree, a name that is taken
    Stop,  // the user asked to stop
};

// A word for the step, as a test or a log names it ("write", "rename").
const char* NameOf(Step step);

// How a step ended: done, or what failed, on which path, with the system's error code (errno, or
// the Windows error where the platform gives one; 0 where no system call failed) and the words
// for the user, the system's reason among them where there is one.
class Result {
public:
    Result() = default; // done

    static Result Failure(Step step, const wxString& path, const wxString& words,
                          int systemError = 0) {
        Result result;
        result.m_step = step == Step::None ? Step::Check : step;
        result.m_path = path;
        result.m_words = words;
        result.m_systemError = systemError;
        return result;
    }

    bool Ok() const { return m_step == Step::None; }
    explicit operator bool() const { return Ok(); }

    Step FailedStep() const { return m_step; }
    int SystemError() const { return m_systemError; }
    const wxString& Path() const { return m_path; }
    const wxString& Words() const { return m_words; }

    // The same failure told in other words (an engine's own message for the user).
    Result Reworded(const wxString& words) const {
        Result result = *this;
        result.m_words = words;
        return result;
    }

private:
    Step m_step = Step::None;
    int m_systemError = 0;
    wxString m_path;
    wxString m_words;
};

// A value, or the failure that kept it from being had.
template <typename T> class ResultOr {
public:
    ResultOr(T value) : m_value(std::move(value)) {}
    ResultOr(Result failure) : m_failure(std::move(failure)) {}

    bool Ok() const { return m_failure.Ok(); }
    explicit operator bool() const { return Ok(); }
    const T& Value() const { return m_value; }
    const Result& Failure() const { return m_failure; }

private:
    T m_value{};
    Result m_failure;
};

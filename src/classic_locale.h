// The "C" locale around libSBML's reading and writing of numbers.
//
// libSBML reads and writes every number with the process's locale switched to "C" and
// then back. R runs with a locale set category by category, and switching back to one
// costs more than handling the number itself: a fifth or more of a large model's read.
// Large reads and writes therefore run with the locale already "C", where libSBML's
// switches cost next to nothing, and the caller's locale is restored when they end,
// however they end. Numbers are handled in the "C" locale either way; R itself keeps
// LC_NUMERIC at "C". R code that runs meanwhile (a warning and its handlers) runs in the
// caller's locale.
#ifndef VELKOR_CLASSIC_LOCALE_H
#define VELKOR_CLASSIC_LOCALE_H

#include <clocale>
#include <string>

namespace velkor {

// The "C" locale for the lifetime of the object; the locale before it afterwards.
class ClassicLocale {
public:
    ClassicLocale() : outer_(innermost()) {
        innermost() = this;
        const char* current = std::setlocale(LC_ALL, nullptr);
        if (current == nullptr) return;
        saved_ = current;
        switched_ = saved_ != "C" && std::setlocale(LC_ALL, "C") != nullptr;
        inForce_ = saved_ == "C" || switched_;
    }
    ~ClassicLocale() {
        if (switched_) std::setlocale(LC_ALL, saved_.c_str());
        innermost() = outer_;
    }
    ClassicLocale(const ClassicLocale&) = delete;
    ClassicLocale& operator=(const ClassicLocale&) = delete;

    // Whether the locale is "C" for the work under way: a ClassicLocale holds it, and no
    // R code has the caller's locale back.
    static bool inForce() { return innermost() != nullptr && innermost()->inForce_; }

    // The caller's locale for the lifetime of the object, where a ClassicLocale holds "C";
    // "C" again afterwards.
    class CallerLocale {
    public:
        CallerLocale() : classic_(innermost()) {
            if (classic_ == nullptr || !classic_->switched_ || !classic_->inForce_) {
                classic_ = nullptr;
                return;
            }
            std::setlocale(LC_ALL, classic_->saved_.c_str());
            classic_->inForce_ = false;
        }
        ~CallerLocale() {
            if (classic_ == nullptr) return;
            classic_->inForce_ = std::setlocale(LC_ALL, "C") != nullptr;
        }
        CallerLocale(const CallerLocale&) = delete;
        CallerLocale& operator=(const CallerLocale&) = delete;

    private:
        ClassicLocale* classic_;
    };

private:
    static ClassicLocale*& innermost() {
        static ClassicLocale* classic = nullptr;
        return classic;
    }

    ClassicLocale* outer_;
    std::string saved_;
    bool switched_ = false;
    bool inForce_ = false;
};

}  // namespace velkor

#endif

// A stand-in for the access review's report file, for the window's tests: it
// proposes a dated name, reads the settings it is given, reports a step at a
// time, stops when told, fails on demand, and writes its file as the real one
// does (to a temporary beside the chosen one, renamed over it at the end), so
// that what the window leaves behind can be checked on the disk.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "database/raised_error.h"
#include "mainwindow/review_writer.h"

namespace torvane::testing {

class FakeReviewWriter : public ReviewReportWriter {
  public:
    std::string name = "Torvane access review 2027-01-02.html";
    long steps = 20;
    long failAt = -1;             // the step at which the write fails, -1 never
    bool failInDatabase = false;  // a RaisedError then, else a file error
    std::function<void(long)> beforeStep;
    int msPerStep = 0;  // so that a window's timers get their turn

    // What it saw.
    int writes = 0;
    std::string server;          // of the settings it was given
    std::string asOf;            // what it was told names the recording
    Connection* conn = nullptr;  // the connection it was given
    long lastStep = -1;          // the last step reported
    long stoppedAt = -1;         // the step whose report answered stop

    std::string defaultFileName() override { return name; }

    bool write(const ReviewSubject& subject, const std::string& path,
               const ReviewProgressStep& progress) override {
        namespace fs = std::filesystem;
        ++writes;
        server = subject.settings.server();
        asOf = subject.asOf;
        conn = &subject.conn;
        const fs::path target(std::u8string(path.begin(), path.end()));
        fs::path partName = u8".";
        partName += target.filename();
        partName += u8".part";
        struct Temporary {
            fs::path path;
            bool kept = false;
            ~Temporary() {
                std::error_code ec;
                if (!kept) fs::remove(path, ec);
            }
        } temporary{target.parent_path() / partName};
        std::ofstream out(temporary.path, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("Cannot write beside " + path + ".");
        out << "<!DOCTYPE html>\n<title>Access review</title>\n";
        for (long step = 0; step <= steps; ++step) {
            lastStep = step;
            if (beforeStep) beforeStep(step);
            if (step == failAt) {
                if (failInDatabase)
                    throw RaisedError(-2147467259, "Connection", "The server went away.");
                throw std::runtime_error("The disk is full.");
            }
            if (!progress(step, steps)) {
                stoppedAt = step;
                return false;
            }
            out << "<p>step " << step << "</p>\n";
            if (msPerStep) std::this_thread::sleep_for(std::chrono::milliseconds(msPerStep));
        }
        out.close();
        if (!out) throw std::runtime_error("Cannot write " + path + ".");
        fs::rename(temporary.path, target);
        temporary.kept = true;
        return true;
    }
};

}  // namespace torvane::testing

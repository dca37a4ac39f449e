#pragma once
// The console table, remembering each benchmark's CPU time per iteration (the machine may be
// shared: waiting for a core is no cost of the code), so a benchmark can print
// its figures beside their baselines (all measured in the same run) once the table is done.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred)
                m_times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // Time per iteration in the benchmark's unit; 0 when it did not run (filtered out, failed).
    double Time(const std::string& name) const {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0.0 : it->second;
    }

    // "label: ours 58.8 us; <baseline> 100.2 us, ...; ours / better 0.59", where better is the
    // fastest baseline that ran; returns that ratio (0 when ours or every baseline is missing).
    double PrintBeside(const std::string& label, const std::string& ours,
                       const std::vector<std::pair<std::string, std::string>>& baselines) const {
        const double mine = Time(ours);
        double better = 0.0;
        std::string line = label + ": ours " + Format(mine) + " us;";
        for (size_t i = 0; i < baselines.size(); ++i) {
            const double t = Time(baselines[i].second);
            line += (i ? ", " : " ") + baselines[i].first + " " + Format(t) + " us";
            if (t > 0 && (better <= 0 || t < better)) better = t;
        }
        if (mine <= 0 || better <= 0) return 0.0;
        const double ratio = mine / better;
        std::printf("%s; ours / better %.2f\n", line.c_str(), ratio);
        return ratio;
    }

private:
    static std::string Format(double t) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", t);
        return text;
    }
    std::map<std::string, double> m_times;
};

}  // namespace bench

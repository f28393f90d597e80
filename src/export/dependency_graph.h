// A directed graph over numbered nodes, walked without recursion: the dependencies among a
// model's assignments, or the calls among its function definitions.
#ifndef VELKOR_EXPORT_DEPENDENCY_GRAPH_H
#define VELKOR_EXPORT_DEPENDENCY_GRAPH_H

#include <cstddef>
#include <utility>
#include <vector>

namespace velkor {

class Graph {
public:
    explicit Graph(std::size_t nodes) : edges_(nodes) {}

    void addEdge(std::size_t from, std::size_t to) { edges_[from].push_back(to); }
    std::size_t size() const { return edges_.size(); }
    const std::vector<std::size_t>& edges(std::size_t node) const { return edges_[node]; }

    // The nodes of one cycle, the first repeated at the end, or nothing when there is
    // none. Otherwise `order` is filled with every node after all the nodes it reaches.
    std::vector<std::size_t> findCycle(std::vector<std::size_t>& order) const {
        enum Mark : char { unseen, active, done };
        std::vector<Mark> mark(size(), unseen);
        std::vector<std::pair<std::size_t, std::size_t>> path;  // node, next edge to follow
        order.clear();
        for (std::size_t start = 0; start < size(); ++start) {
            if (mark[start] != unseen) continue;
            path.emplace_back(start, 0);
            mark[start] = active;
            while (!path.empty()) {
                std::size_t node = path.back().first;
                std::size_t& next = path.back().second;
                if (next == edges_[node].size()) {
                    mark[node] = done;
                    order.push_back(node);
                    path.pop_back();
                    continue;
                }
                std::size_t to = edges_[node][next++];
                if (mark[to] == active) {
                    std::vector<std::size_t> cycle;
                    std::size_t from = path.size();
                    while (path[from - 1].first != to) --from;
                    for (std::size_t i = from - 1; i < path.size(); ++i) cycle.push_back(path[i].first);
                    cycle.push_back(to);
                    return cycle;
                }
                if (mark[to] == unseen) {
                    mark[to] = active;
                    path.emplace_back(to, 0);
                }
            }
        }
        return {};
    }

    // For an acyclic graph and its `order`: the longest path of nodes that starts at
    // each node, as the next node on it (or the node itself at the end) and its length.
    void longestPaths(const std::vector<std::size_t>& order, std::vector<std::size_t>& next,
                      std::vector<std::size_t>& length) const {
        next.assign(size(), 0);
        length.assign(size(), 1);
        for (std::size_t node : order) {
            next[node] = node;
            for (std::size_t to : edges_[node]) {
                if (length[to] + 1 > length[node]) {
                    length[node] = length[to] + 1;
                    next[node] = to;
                }
            }
        }
    }

private:
    std::vector<std::vector<std::size_t>> edges_;
};

}  // namespace velkor

#endif

#pragma once
// Reads that changes ask for, run one at a time: a change heard while a read runs owes one more read
// after it, however many changes come meanwhile. So a burst of writes costs at most two reads, and
// answers of a list that is read again never pile up.
//
//   void Model::store_changed() { if (m_reads.ask()) start_read(); }
//   // in the read's apply, and in its fault handler:
//   if (m_reads.ended()) start_read();
//
// Thread safety: the owner's thread only.

namespace kelvarin::ui {

class ReadGate {
 public:
  // True when the caller starts a read now; false while one runs (one more then follows it).
  bool ask() {
    if (m_running) {
      m_owed = true;
      return false;
    }
    m_running = true;
    return true;
  }
  // The running read ended, applied or not: true when the read owed starts now.
  bool ended() {
    if (m_owed) {
      m_owed = false;
      return true;
    }
    m_running = false;
    return false;
  }
  bool running() const { return m_running; }

 private:
  bool m_running = false;
  bool m_owed = false;
};

}  // namespace kelvarin::ui

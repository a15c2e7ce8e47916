// A bus posting waiting to be made: a variable name and either a text or a number.
#pragma once

#include <string>

class VarDataPair {
 public:
  VarDataPair() = default;
  VarDataPair(const std::string& var, const std::string& sdata)
      : m_var(var), m_sdata(sdata), m_is_string(true) {}
  VarDataPair(const std::string& var, const char* sdata)
      : VarDataPair(var, std::string(sdata ? sdata : "")) {}
  VarDataPair(const std::string& var, double ddata) : m_var(var), m_ddata(ddata) {}

  const std::string& get_var() const { return m_var; }
  // The text ("" for a number pair).
  const std::string& get_sdata() const { return m_sdata; }
  // The number (0 for a text pair).
  double get_ddata() const { return m_ddata; }
  bool is_string() const { return m_is_string; }

 private:
  std::string m_var;
  std::string m_sdata;
  double m_ddata = 0.0;
  bool m_is_string = false;
};

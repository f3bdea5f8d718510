#pragma once

#include "platform/Exception.h"
#include "typedfields/uodat.h"

#include <string>
#include <vector>

// An editor control that records what the field tells it, in order, into a
// log it may share with other editors ("name:operation").
class FakeEditor : public IUoDat {
public:
    FakeEditor(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    void Refresh() override { note("Refresh"); }
    void SetMascara(const std::string& mask) override { note("SetMascara " + mask); }
    void OpcionesChanged(bool value) override { note(value ? "Opciones 1" : "Opciones 0"); }
    bool GetReadOnly() override
    {
        note("GetReadOnly");
        return readOnly;
    }
    void Detach() override { note("Detach"); }
    void SetColor(TColor color) override { note("SetColor " + std::to_string(color)); }
    void SetReadOnly(bool value) override
    {
        readOnly = value;
        note(value ? "SetReadOnly 1" : "SetReadOnly 0");
    }

    bool readOnly = false;

private:
    void note(const std::string& what) { log_.push_back(name_ + ":" + what); }

    std::string name_;
    std::vector<std::string>& log_;
};

// An editor that refuses every mask, as a failing control would.
class RefusingEditor : public FakeEditor {
public:
    using FakeEditor::FakeEditor;
    void SetMascara(const std::string&) override { throw Exception("el editor no acepta la máscara"); }
};

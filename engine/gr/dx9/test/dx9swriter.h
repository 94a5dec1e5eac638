// Writes DX9S chunks of compiled material programs for the back end's
// tests: sampler descriptors, shader binaries and techniques of passes,
// every table and item placed after the header with offsets relative to
// the field that holds them. The writer names the position of each count
// and offset field it wrote, so that tests can break one bound at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dx9s {

struct Sampler {
    uint32_t layer;
    std::vector<uint32_t> block; // mask, values; empty: no block
};

struct Shader {
    std::vector<uint32_t> tokens;
    std::vector<std::pair<std::string, uint32_t>> constants; // name, register word
};

struct Pass {
    std::vector<uint32_t> renderBlock; // two masks and values; empty: none
    std::vector<uint32_t> samplers; // indices into the descriptors
    uint32_t pixelShader;
    uint32_t vertexShader; // at least the shader count: generated
    std::vector<uint32_t> texGen;
    std::vector<uint32_t> bindings; // one per texGen word
    uint32_t vertexFlags;
    uint32_t passFlags;
};

struct Technique {
    std::string name;
    std::vector<Pass> passes;
    uint16_t minPixelVersion;
    uint16_t minVertexVersion;
};

struct Program {
    std::vector<Sampler> samplers;
    std::vector<Shader> shaders;
    std::vector<Technique> techniques;
};

struct Chunk {
    std::vector<uint8_t> bytes;
    // "technique 0 pass 1 samplers" and the like: the position of a count
    // or offset field.
    std::map<std::string, uint32_t> fields;
};

class Writer {
public:
    Chunk Write (const Program & p) {
        m_out = {};
        Word(0x53395844);
        Word(0);
        Field("descriptor count", uint32_t(p.samplers.size()));
        uint32_t descTable = Field("descriptor table", 0);
        Field("shader count", uint32_t(p.shaders.size()));
        uint32_t shaderTable = Field("shader table", 0);
        Field("technique count", uint32_t(p.techniques.size()));
        uint32_t techTable = Field("technique table", 0);

        uint32_t descs = Table(descTable, p.samplers.size());
        for (size_t i = 0; i < p.samplers.size(); ++i) {
            const Sampler & s = p.samplers[i];
            Link(descs + 4 * uint32_t(i), Here());
            std::string n = "descriptor " + std::to_string(i);
            Word(s.layer);
            Field(n + " words", uint32_t(s.block.size()));
            uint32_t blockField = Field(n + " block", 0);
            if (!s.block.empty())
                Link(blockField, Words(s.block));
        }

        uint32_t shaders = Table(shaderTable, p.shaders.size());
        for (size_t i = 0; i < p.shaders.size(); ++i) {
            const Shader & s = p.shaders[i];
            std::string n = "shader " + std::to_string(i);
            uint32_t start = Here();
            Link(shaders + 4 * uint32_t(i), start);
            m_out.fields[n] = start;
            Word(0x53444853);
            uint32_t sizeField = Field(n + " size", 0);
            Field(n + " tokens", uint32_t(s.tokens.size()));
            uint32_t tokenField = Field(n + " token offset", 0);
            Field(n + " constants", uint32_t(s.constants.size()));
            uint32_t regField = Field(n + " register offset", 0);
            uint32_t nameField = Field(n + " name offset", 0);
            Link(tokenField, Words(s.tokens));
            std::vector<uint32_t> regs;
            for (auto & c : s.constants)
                regs.push_back(c.second);
            Link(regField, Words(regs));
            uint32_t names = Here();
            Link(nameField, names);
            for (size_t k = 0; k < s.constants.size(); ++k)
                Word(0);
            for (size_t k = 0; k < s.constants.size(); ++k) {
                Link(names + 4 * uint32_t(k), Here());
                m_out.fields[n + " name " + std::to_string(k)] = Here();
                for (char c : s.constants[k].first)
                    m_out.bytes.push_back(uint8_t(c));
                m_out.bytes.push_back(0);
                Align();
            }
            Put(sizeField, Here() - start - 8);
        }

        uint32_t techs = Table(techTable, p.techniques.size());
        for (size_t t = 0; t < p.techniques.size(); ++t) {
            const Technique & tech = p.techniques[t];
            std::string n = "technique " + std::to_string(t);
            Link(techs + 4 * uint32_t(t), Here());
            m_out.fields[n] = Here();
            Word(0x48434554);
            Word(0);
            uint32_t nameField = Field(n + " name", 0);
            Word(0);
            Field(n + " pass count", uint32_t(tech.passes.size()));
            uint32_t passTableField = Field(n + " pass table", 0);
            Word(uint32_t(tech.minPixelVersion) | uint32_t(tech.minVertexVersion) << 16);
            Link(nameField, Here());
            for (char c : tech.name)
                m_out.bytes.push_back(uint8_t(c));
            m_out.bytes.push_back(0);
            Align();
            uint32_t passes = Table(passTableField, tech.passes.size());
            for (size_t i = 0; i < tech.passes.size(); ++i) {
                const Pass & pass = tech.passes[i];
                std::string pn = n + " pass " + std::to_string(i);
                Link(passes + 4 * uint32_t(i), Here());
                m_out.fields[pn] = Here();
                Word(0x53534150);
                Word(0);
                Field(pn + " render words", uint32_t(pass.renderBlock.size()));
                uint32_t renderField = Field(pn + " render block", 0);
                Field(pn + " samplers", uint32_t(pass.samplers.size()));
                uint32_t samplerField = Field(pn + " sampler indices", 0);
                Field(pn + " pixel shader", pass.pixelShader);
                Field(pn + " vertex shader", pass.vertexShader);
                Field(pn + " coords", uint32_t(pass.texGen.size()));
                uint32_t texGenField = Field(pn + " texgen", 0);
                uint32_t bindField = Field(pn + " bindings", 0);
                Word(pass.vertexFlags);
                Word(pass.passFlags);
                if (!pass.renderBlock.empty())
                    Link(renderField, Words(pass.renderBlock));
                Link(samplerField, Words(pass.samplers));
                Link(texGenField, Words(pass.texGen));
                Link(bindField, Words(pass.bindings));
            }
        }
        Put(4, uint32_t(m_out.bytes.size()) - 8);
        return m_out;
    }

private:
    Chunk m_out;

    uint32_t Here () const { return uint32_t(m_out.bytes.size()); }
    void Word (uint32_t w) {
        uint8_t b[4];
        memcpy(b, &w, 4);
        m_out.bytes.insert(m_out.bytes.end(), b, b + 4);
    }
    void Put (uint32_t at, uint32_t w) { memcpy(&m_out.bytes[at], &w, 4); }
    void Align () {
        while (m_out.bytes.size() % 4)
            m_out.bytes.push_back(0);
    }
    uint32_t Field (const std::string & name, uint32_t value) {
        m_out.fields[name] = Here();
        Word(value);
        return Here() - 4;
    }
    // Points the relative offset at field to target.
    void Link (uint32_t field, uint32_t target) { Put(field, uint32_t(int32_t(target) - int32_t(field))); }
    uint32_t Words (const std::vector<uint32_t> & words) {
        uint32_t at = Here();
        for (uint32_t w : words)
            Word(w);
        return at;
    }
    uint32_t Table (uint32_t field, size_t count) {
        uint32_t at = Here();
        Link(field, at);
        for (size_t i = 0; i < count; ++i)
            Word(0);
        return at;
    }
};

inline Chunk Write (const Program & p) {
    return Writer().Write(p);
}

} // namespace dx9s

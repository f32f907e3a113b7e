#include "PlxFile.h"

#include <cstring>
#include <stdexcept>

#include "TankBuilder.h"

namespace testkit {

namespace {
class Cursor {
public:
    explicit Cursor(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
    template <typename T> T Take() {
        T value;
        if (m_bytes.size() - m_at < sizeof(T)) {
            throw std::runtime_error("PLX file ends inside a record");
        }
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    const std::vector<unsigned char>& m_bytes;
    size_t m_at = 0;
};

template <typename T> void Put(std::vector<unsigned char>& out, const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}
} // namespace

PlxFile PlxFile::WithChannels(int32_t spikeChannels, int32_t eventChannels,
                              int32_t continuousChannels) {
    PlxFile file;
    file.Header.Magic = kPlxMagic;
    file.Header.FormatVersion = kPlxFormatVersion;
    file.Header.TimestampRate = 1000000;
    file.Header.SpikeChannelCount = spikeChannels;
    file.Header.EventChannelCount = eventChannels;
    file.Header.ContinuousChannelCount = continuousChannels;
    file.SpikeChannels.resize(static_cast<size_t>(spikeChannels));
    file.EventChannels.resize(static_cast<size_t>(eventChannels));
    file.ContinuousChannels.resize(static_cast<size_t>(continuousChannels));
    return file;
}

PlxFile PlxFile::Parse(const std::vector<unsigned char>& bytes) {
    PlxFile file;
    Cursor cursor(bytes);
    file.Header = cursor.Take<PL_FileHeader>();
    for (int32_t i = 0; i < file.Header.SpikeChannelCount; ++i) {
        file.SpikeChannels.push_back(cursor.Take<PL_ChanHeader>());
    }
    for (int32_t i = 0; i < file.Header.EventChannelCount; ++i) {
        file.EventChannels.push_back(cursor.Take<PL_EventHeader>());
    }
    for (int32_t i = 0; i < file.Header.ContinuousChannelCount; ++i) {
        file.ContinuousChannels.push_back(cursor.Take<PL_SlowChannelHeader>());
    }
    while (!cursor.AtEnd()) {
        PlxBlock block;
        block.Header = cursor.Take<PL_DataBlockHeader>();
        const int count = block.Header.WaveformCount * block.Header.NumberOfWordsInWaveform;
        if (count < 0) {
            throw std::runtime_error("negative sample count in a data block");
        }
        for (int i = 0; i < count; ++i) {
            block.Samples.push_back(cursor.Take<int16_t>());
        }
        file.Blocks.push_back(std::move(block));
    }
    return file;
}

PlxFile PlxFile::Load(const wxString& path) {
    return Parse(ReadFileBytes(path));
}

std::vector<unsigned char> PlxFile::Bytes() const {
    std::vector<unsigned char> out;
    Put(out, Header);
    for (const auto& header : SpikeChannels) {
        Put(out, header);
    }
    for (const auto& header : EventChannels) {
        Put(out, header);
    }
    for (const auto& header : ContinuousChannels) {
        Put(out, header);
    }
    for (const auto& block : Blocks) {
        Put(out, block.Header);
        for (int16_t sample : block.Samples) {
            Put(out, sample);
        }
    }
    return out;
}

void PlxFile::Save(const wxString& path) const {
    WriteFileBytes(path, Bytes());
}

std::vector<const PlxBlock*> PlxFile::SpikeBlocks() const {
    std::vector<const PlxBlock*> spikes;
    for (const auto& block : Blocks) {
        if (block.Header.BlockType == PlxSpikeBlock) {
            spikes.push_back(&block);
        }
    }
    return spikes;
}

PlxBlock MakeSpikeBlock(int16_t channel, int16_t unit, std::vector<int16_t> waveform) {
    PlxBlock block;
    block.Header.BlockType = PlxSpikeBlock;
    block.Header.Channel = channel;
    block.Header.Unit = unit;
    block.Header.WaveformCount = waveform.empty() ? 0 : 1;
    block.Header.NumberOfWordsInWaveform = static_cast<int16_t>(waveform.size());
    block.Samples = std::move(waveform);
    return block;
}

void SetTicks(PL_DataBlockHeader& header, int64_t ticks) {
    header.TimeStampHigh = static_cast<uint16_t>(static_cast<uint64_t>(ticks) >> 32);
    header.TimeStampLow = static_cast<uint32_t>(static_cast<uint64_t>(ticks));
}

} // namespace testkit

// Setup data module: records, compressed blocks, extraction.

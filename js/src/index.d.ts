/// <reference lib="esnext.disposable" />
// Symbol.dispose (TypeScript 5.2 and later) for Indicator's `using`.

/** Prices of many bars: an array of numbers or a typed array (Float64Array, Float32Array, Int32Array, ...). */
export type Prices = readonly number[] | Float64Array | Float32Array | Int8Array | Uint8Array | Uint8ClampedArray | Int16Array | Uint16Array | Int32Array | Uint32Array;

/** Resolves once the WebAssembly modules are loaded; rejects with the reason if they cannot be. The ES
 * module entry has awaited it already when `import` returns. */
export declare const ready: Promise<void>;

/**
 * The accumulation swing index of every bar (the running total of each bar's swing index), computed by
 * the real ASI plug-in in one call: bit for bit the native plug-in's values for the same bars.
 *
 * NaN and infinite prices go into the plug-in as they are: the bars before keep their values, the bar
 * itself gets NaN (an infinite price may give +Infinity or -Infinity instead) and every later bar NaN.
 *
 * @throws TypeError naming the argument for a value that is not an array or typed array of numbers.
 * @throws RangeError for arrays of different lengths, empty arrays, or memory that ran out.
 * @throws PluginError for an exception thrown inside the plug-in.
 */
export declare function compute(open: Prices, high: Prices, low: Prices, close: Prices): Float64Array;

/**
 * The indicator kept live: one host record of bars, series and plot between calls, as a charting
 * host keeps it. Any sequence of append, update and extend ends bit for bit where compute() over the
 * final bars ends.
 *
 * Its memory lives in the WebAssembly module: free() it (or `using` it) when done. An Indicator that
 * is collected unfreed is freed then, at a time the engine chooses.
 */
export declare class Indicator {
    constructor();
    /** Adds a bar after the last one and returns its value. */
    append(open: number, high: number, low: number, close: number): number;
    /** Replaces the last bar (the one still forming) and returns its value, computed again.
     * @throws RangeError when there is no bar yet. */
    update(open: number, high: number, low: number, close: number): number;
    /** Adds many bars and returns their values (none for empty arrays). */
    extend(open: Prices, high: Prices, low: Prices, close: Prices): Float64Array;
    /** The value of every bar so far (a copy). */
    readonly values: Float64Array;
    /** The number of bars. */
    readonly length: number;
    /** Frees the record's memory; the Indicator cannot be used afterwards. Again: nothing. */
    free(): void;
    /** The same as free(), for `using` (where the engine has Symbol.dispose). */
    [Symbol.dispose](): void;
}

/** An exception thrown inside the plug-in while it computed, with its message. */
export declare class PluginError extends Error {}

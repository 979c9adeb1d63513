export declare const startupScriptPath: string;
export declare const startupScriptMarker: string;
export declare function readStartupScript(): string;
export declare function cspHashOf(source: string): string;
export declare function startupScriptCspHash(): string;
